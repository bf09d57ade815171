// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/end_of_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "scores/best_ten.h"
#include "support/test_console.h"
#include "unit/scores/hiscore_fixture.h"

namespace gd::test {
namespace {

// Calls back at each pause of the given kind, to look at the screen mid-sequence.
class WatchingHost final : public Host {
 public:
  explicit WatchingHost(Host& keys) : keys_(keys) {}
  void fetchKeys(Keyboard& keyboard, bool wait) override { keys_.fetchKeys(keyboard, wait); }
  void pace(Pace p) override {
    if (p == Pace::TallyStep) ++tallySteps;
    if (p == Pace::FlashFrame) ++flashFrames;
    if (onTallyStep && p == Pace::TallyStep) onTallyStep(tallySteps);
  }
  std::function<void(int)> onTallyStep;
  int tallySteps = 0;
  int flashFrames = 0;

 private:
  Host& keys_;
};

// A test game whose front end is watched.
struct Scene {
  TestGame t;
  WatchingHost watch{t.host};
  Console con{t.screen, t.keyboard, t.speaker, t.random, t.drives, watch};
  Game g{con};

  Scene() {
    g.state.driveLetter = "A";
    g.state.exhaustedSupply = "FUEL";
    g.state.rankThresholdLow = 49999;
    g.state.rankThresholdHigh = 99999;
  }
  std::string at(int row, int col, std::size_t len) const { return t.rowText(row).substr(col - 1, len); }
  void expectAt(int row, int col, const std::string& text) const {
    EXPECT_EQ(at(row, col, text.size()), text) << "row " << row << ", column " << col;
  }
  void put(int row, int col, int code) {
    t.screen.locate(row, col);
    t.screen.print(std::string(1, static_cast<char>(code)));
  }
  std::filesystem::path hiscore() const { return t.driveA.path / "HISCORE.DAT"; }
};

struct EndOfGameTest : ::testing::Test, Scene {};

TEST_F(EndOfGameTest, ScoreNotAboveTenthTakesShortPath) {
  g.bestTen.scores.fill(500);
  g.state.score = 500;
  g.state.exhaustedSupply = "AMMO";
  put(3, 3, 216);
  t.keyboard.press(Key::ch('x'));  // typed during play: discarded
  t.host.keys.push_back(ScriptedHost::idle());
  EXPECT_THROW(endOfGame(g), HostClosed);  // at the key wait
  EXPECT_EQ(t.rowText(25), "YOU HAVE RUN OUT OF AMMO  Press any key to continue." + std::string(28, ' '));
  EXPECT_EQ(t.screen.cell(25, 30).attr, 0x07);  // the blinking words are covered
  EXPECT_EQ(t.screen.cell(3, 3).ch, 216);       // no tally
  EXPECT_EQ(watch.tallySteps, 0);

  TestGame fresh;  // the same again with the key given, to the message
  fresh.game.bestTen.scores.fill(500);
  fresh.game.state.score = 500;
  fresh.game.state.exhaustedSupply = "FUEL";
  fresh.host.keys.push_back(ScriptedHost::idle());
  fresh.host.type(" ");
  endOfGame(fresh.game);
  // The number does not fit behind the 77 characters: it starts row 2.
  EXPECT_EQ(fresh.rowText(1),
            "Even before subtracting points for remaining PODS, your preliminary score of " + std::string(3, ' '));
  EXPECT_EQ(fresh.rowText(2).substr(0, 30), " 500  was not in the top ten. ");
  EXPECT_EQ(fresh.rowText(3).substr(0, 46), "Perhaps you should think about your strategy. ");
  EXPECT_EQ(fresh.screen.row(), 4);
  EXPECT_EQ(fresh.screen.col(), 1);
  EXPECT_FALSE(std::filesystem::exists(fresh.driveA.path / "HISCORE.DAT"));
}

// A playfield with pods of each kind, a pod hidden under another glyph and
// other codes that cost nothing.
// Quirk D11.
TEST_F(EndOfGameTest, TallyDeductsStandingPodsAndWipesField) {
  g.state.score = 1000;
  g.state.soundOn = 1;
  put(1, 1, 15);
  put(5, 40, 206);
  put(22, 80, 21);
  put(10, 10, 216);
  put(10, 11, 216);
  put(12, 12, 157);  // a trail cell (over a pod or not: only the shown code counts)
  put(13, 13, 233);
  put(23, 40, 1);  // the ship
  t.screen.locate(24, 1);
  t.screen.print("SCORE =  1000 ");

  std::string statusRow10;
  int firstCell = 0, laterPod = 0;
  float scoreAfterFirstStep = 0;
  uint8_t standByAttr = 0;
  watch.onTallyStep = [&](int step) {
    if (step == 1) {  // after the first eight cells
      firstCell = t.screen.cell(1, 1).ch;
      laterPod = t.screen.cell(5, 40).ch;
      scoreAfterFirstStep = g.state.score;
      standByAttr = t.screen.cell(25, 29).attr;
    }
    if (step == 100) statusRow10 = t.rowText(25);  // end of row 10
  };
  t.keyboard.press(Key::ch('a'));  // keys pressed during the scan
  t.keyboard.press(Key::ch('b'));
  t.host.keys.push_back(ScriptedHost::idle());
  EXPECT_THROW(endOfGame(g), HostClosed);  // at "Please press any key"

  EXPECT_EQ(g.state.score, 1000 - 10 - 50 - 100 - 600);
  EXPECT_EQ(firstCell, 32);
  EXPECT_EQ(laterPod, 206);
  EXPECT_EQ(scoreAfterFirstStep, 990);
  EXPECT_EQ(standByAttr, 0x87);  // blinking light grey
  EXPECT_EQ(statusRow10.substr(0, 45), "YOU HAVE RUN OUT OF FUEL  - PLEASE STAND BY  ");
  EXPECT_EQ(statusRow10.substr(48), "CHECKING QUADSPK 10 FOR PODS.   ");
  EXPECT_EQ(watch.tallySteps, 220);
  EXPECT_EQ(g.state.tallyRow, 23);

  EXPECT_EQ(t.rowText(1), "Please press any key to continue." + std::string(47, ' '));
  for (int r = 2; r <= 22; ++r) EXPECT_EQ(t.rowText(r), std::string(80, ' ')) << r;
  EXPECT_EQ(t.screen.cell(23, 40).ch, 1);
  expectAt(24, 1, "SCORE =  240   ");
  EXPECT_EQ(t.rowText(25), std::string(80, ' '));
  EXPECT_EQ(std::count(t.speaker.calls.begin(), t.speaker.calls.end(), "play L64O1GEECGFO2CO1O2CO1"), 22);
}

TEST_F(EndOfGameTest, StatusRowShowsRowNumberWithSpaces) {
  std::string row1;
  watch.onTallyStep = [&](int step) {
    if (step == 10) row1 = t.rowText(25);
  };
  g.state.score = 5;
  t.host.keys.push_back(ScriptedHost::idle());
  EXPECT_THROW(endOfGame(g), HostClosed);
  EXPECT_EQ(row1.substr(48), "CHECKING QUADSPK 1 FOR PODS.    ");
  EXPECT_TRUE(t.speaker.calls.empty());  // sound off: no tunes
}

// The whole tally path to the best ten: the final score is placed and the
// file written.
TEST_F(EndOfGameTest, TallyPathPlacesFinalScore) {
  g.state.score = 550;
  put(4, 4, 216);
  loadBestTen(g.bestTen, g.state.driveLetter);
  t.host.keys.push_back(ScriptedHost::idle());
  t.host.type(" BOB\r ");  // continue, name, table
  endOfGame(g);
  EXPECT_EQ(readFile(hiscore()).substr(0, 29), record("BOB", bytes(0x00, 0x00, 0x7A, 0x88)));
  EXPECT_EQ(readFile(hiscore()).size(), 290u);
}

TEST_F(EndOfGameTest, ScoreThatFallsBelowTableIsTalliedThenNotPlaced) {
  g.bestTen.scores.fill(100);
  g.state.score = 150;
  put(7, 7, 216);
  t.host.keys.push_back(ScriptedHost::idle());
  t.host.type(" ");
  EXPECT_THROW(endOfGame(g), HostClosed);  // at the table's key wait
  EXPECT_EQ(g.state.score, -150);
  expectAt(1, 17, "Your score of -150  is not in the top ten. ");
}

// Thresholds on the final score, the screens the rank sequences end on, and
// the colours left in force after the page pause.
// Quirks C2, C3.
TEST_F(EndOfGameTest, RankScreens) {
  struct Case {
    float score;
    int frames;      // flash frames shown
    int textRow;     // 0: no rank screen
    int textCol;
    std::string text;
    uint8_t screenAttr;  // of a blank cell of the rank screen
  };
  const Case cases[] = {
      {49999, 0, 0, 0, "", 0},
      {50000, 100, 1, 28, "YOU ARE A UNIVERSE SAVER.", 0x07},
      {99999, 100, 1, 28, "YOU ARE A UNIVERSE SAVER.", 0x07},
      {100000, 640, 12, 25, "YOU ARE A GALAXAN COMMUNICATOR.", 0x74},
  };
  for (const Case& c : cases) {
    for (bool noFlash : {false, true}) {
      SCOPED_TRACE(std::to_string(c.score) + (noFlash ? " no flash" : ""));
      Scene run;  // a fresh console for each case
      run.g.options.noFlash = noFlash;
      run.g.state.score = c.score;
      run.t.screen.print("old");
      if (c.textRow == 0) {
        showRank(run.g);
        EXPECT_EQ(run.at(1, 1, 3), "old");
        EXPECT_EQ(run.watch.flashFrames, 0);
        continue;
      }
      EXPECT_THROW(showRank(run.g), HostClosed);  // at the page pause
      EXPECT_EQ(run.watch.flashFrames, noFlash ? 0 : c.frames);
      run.expectAt(c.textRow, c.textCol, c.text);
      EXPECT_EQ(run.t.screen.cell(c.textRow, c.textCol).attr, 0x70);  // black on white
      EXPECT_EQ(run.t.screen.cell(5, 5), (Cell{32, c.screenAttr}));
      run.expectAt(24, 21, "Press Space Bar to Continue");
      EXPECT_EQ(run.t.screen.cell(24, 21).attr, 0x2A);  // light green on green
      EXPECT_EQ(run.t.screen.attribute(), 0x24);

      Scene done;  // and with the key given: a green screen, red on green in force
      done.g.options.noFlash = noFlash;
      done.g.state.score = c.score;
      done.t.host.type(" ");
      showRank(done.g);
      EXPECT_EQ(done.t.screen.cell(24, 21), (Cell{32, 0x24}));
      EXPECT_EQ(done.t.screen.attribute(), 0x24);
    }
  }
}

// Without flashing the sequence ends on exactly the same screen.
TEST_F(EndOfGameTest, NoFlashEndsOnSameScreen) {
  for (void (*rank)(Game&) : {&showSaverRank, &showCommunicatorRank}) {
    Scene flash, still;
    still.g.options.noFlash = true;
    rank(flash.g);
    rank(still.g);
    EXPECT_EQ(flash.t.screen.cells(), still.t.screen.cells());
    EXPECT_EQ(flash.t.screen.attribute(), still.t.screen.attribute());
    EXPECT_GT(flash.watch.flashFrames, 0);
    EXPECT_EQ(still.watch.flashFrames, 0);
  }
}

}  // namespace
}  // namespace gd::test
