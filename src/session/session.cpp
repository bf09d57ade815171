// SPDX-License-Identifier: GPL-3.0-or-later
// The session driver: welcome screen, drive question, sessions, the restart
// question and the farewell, and the one place every end of the program passes.
#include "session/session.h"

#include "console/errors.h"
#include "console/numbers.h"
#include "game/game_loop.h"
#include "game/setup.h"
#include "session/instructions.h"

namespace gd {
namespace {

// Our own rights notice: a fixed text of 37 characters.
constexpr const char* kRightsNotice = "All rights reserved by the publisher.";
static_assert(std::char_traits<char>::length("All rights reserved by the publisher.") == 37);

constexpr const char* kDrivePrompt =
    "Type A or B to specify which disk drive contains the GLIMMERDOME and then press ENTER key.";

struct TitleText {
  int row;
  int col;
  int fg;  // -1: the colours in force when the screen is begun
  int bg;
  const char* text;
};

// Texts both title screens share, between their own first and last lines.
constexpr TitleText kSharedTexts[] = {
    {15, 28, 7, 0, "Halvard Data Systems Co."},
    {16, 30, 7, 0, "Brackwater, Ky. 40000"},
    {18, 35, 0, 7, "Version 2.0"},
    {20, 23, 7, 0, kRightsNotice},
};

void drawText(Game& g, const TitleText& t) {
  TextScreen& scr = g.con.screen;
  // Texts in 7 on 0 need no colour call: 7 on 0 is in force after any other text.
  bool ownColours = t.fg >= 0 && !(t.fg == 7 && t.bg == 0);
  if (ownColours) scr.setColor(t.fg, t.bg);
  scr.locate(t.row, t.col);
  scr.print(t.text);
  if (ownColours) scr.setColor(7, 0);
}

void drawTitleScreen(Game& g, const TitleText& first, const TitleText& name, const TitleText& last) {
  drawTitleBox(g);
  drawText(g, first);
  drawText(g, name);
  for (const TitleText& t : kSharedTexts) drawText(g, t);
  drawText(g, last);
}

void showWelcome(Game& g) {
  drawTitleScreen(g, {8, 35, -1, 0, "Welcome to"}, {12, 32, 10, 0, "The GLIMMERDOME"},
                  {23, 21, 7, 0, "Press SPACEBAR to Continue Processing"});
}

void askDrive(Game& g) {
  GameState& s = g.state;
  for (;;) {
    s.driveLetter = g.con.keyboard.readLine(kDrivePrompt);
    if (s.driveLetter == "A" || s.driveLetter == "B" || s.driveLetter == "a" ||
        s.driveLetter == "b") {
      break;
    }
    // Quirk D13: Asked again on the next row, without clearing; the screen scrolls when full.
    g.con.screen.printLine("INVALID DISK DRIVE SPECIFIED - PLEASE RE-ENTER !!!!");
  }
  if (s.driveLetter == "a") s.driveLetter = "A";
  if (s.driveLetter == "b") s.driveLetter = "B";
}

// Quirk R14: The title screen's seed counter: the moment of the key press fixes the seed.
// The key itself is not examined.
void countSeed(Game& g) {
  GameState& s = g.state;
  s.randomSeed = -30000;
  for (;;) {
    s.randomSeed = wrap16(s.randomSeed + 10);
    g.con.host.pace(Pace::SeedPoll);
    s.answer = g.con.keyboard.poll();
    if (s.randomSeed > 32700) s.randomSeed = -30000;
    if (!s.answer.empty()) break;
  }
}

}  // namespace

void drawTitleBox(Game& g) {
  TextScreen& scr = g.con.screen;
  auto put = [&](int row, int col, uint8_t code) {
    scr.locate(row, col);
    scr.print(std::string(1, static_cast<char>(code)));
  };
  put(1, 1, 201);
  put(1, 79, 187);
  put(24, 1, 200);
  put(24, 79, 188);
  for (int col = 2; col <= 78; ++col) {
    put(1, col, 205);
    put(24, col, 205);
  }
  for (int row = 2; row <= 23; ++row) {
    put(row, 1, 186);
    put(row, 79, 186);
  }
}

void startSession(Game& g) {
  TextScreen& scr = g.con.screen;
  GameState& s = g.state;
  scr.clear();
  drawTitleScreen(g, {8, 34, -1, 0, "This Is The"}, {12, 34, 10, 0, "GLIMMERDOME"},
                  {24, 18, 0, 7, "Press G to set seed and continue processing."});
  countSeed(g);
  g.con.drives.closeAll();
  // Whatever else was typed, including the rest of a soft-key text, is thrown away.
  do {
    s.spareKey = g.con.keyboard.poll();
  } while (!s.spareKey.empty());
  g.con.random.seed(s.randomSeed);
  scr.clear();
  scr.locate(12, 11);
  scr.print("Press Y if you want some hints, otherwise press Space Bar.");
  s.answer = g.con.keyboard.waitKey();
  if (s.answer == "y" || s.answer == "Y") showInstructions(g);
}

bool askRestart(Game& g) {
  TextScreen& scr = g.con.screen;
  GameState& s = g.state;
  scr.locate(25, 13);
  s.answer = g.con.keyboard.readLine("To try another session type G and press ENTER");
  scr.clear();
  if (s.answer == "G" || s.answer == "g") {
    s.score = 0;
    s.fuelUsed = 0;
    s.ammoUsed = 0;
    s.fuelBurn = 0;
    s.shotsInFlight = 0;
    s.ammoBurn = 0;
    s.gameClock = 0;
    return true;
  }
  scr.locate(12, 37);
  scr.printLine("Adios !");
  throw NormalEnd{};
}

int runProgram(Game& g) {
  TextScreen& scr = g.con.screen;
  int status = 0;
  bool endLine = true;
  try {
    initGameState(g);
    scr.clear();
    showWelcome(g);
    g.state.answer = g.con.keyboard.waitKey();
    scr.clear();
    askDrive(g);
    do {
      startSession(g);
      runGame(g);
    } while (askRestart(g));
  } catch (const NormalEnd&) {
    status = 0;
  } catch (const FatalError& e) {
    scr.startNewLine();
    scr.print(e.message);
    status = 1;
  } catch (const BreakEnd&) {
    scr.lineEnd();
    scr.print("*Break*");
    scr.lineEnd();
    status = 1;
  } catch (const HostClosed&) {
    // The player closed the program (or a key script ran out): the screen
    // stays exactly as it was.
    endLine = false;
  }
  g.con.drives.closeAll();
  g.con.speaker.shutdown();
  if (endLine) scr.lineEnd();
  return status;
}

}  // namespace gd
