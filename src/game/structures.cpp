// SPDX-License-Identifier: GPL-3.0-or-later
// Pods and the alien structures. None has a record: once drawn they exist only
// as characters on the screen, and everything else learns of them by reading
// cells back.
#include "game/structures.h"

#include "console/numbers.h"
#include "game/cell_drawing.h"
#include "game/pieces.h"

namespace gd {

void dropPod(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;

  s.podKindRoll = g.con.random.next();
  const pieces::PodKind& pod = pieces::podForRoll(s.podKindRoll);
  s.podChar = pod.code;
  s.podColor = pod.colour;

  // Quirk R9: Both counts run on across games and demonstrations.
  s.podFuelCount = wrap16(s.podFuelCount + 1);
  s.podSpectreCount = wrap16(s.podSpectreCount + 1);
  if (s.podFuelCount == 3) {
    s.fuelBurn = 11;  // the gauge step books a fuel cell at the end of this pass
    s.podFuelCount = 0;
  }

  s.podRowRoll = g.con.random.next();
  s.podRow = nearestInt(s.podRowRoll * 20.0f + 1.0f);
  if (s.podRow > 20) s.podRow = 20;
  if (s.podRow < 1) s.podRow = 1;

  if (s.podSpectreCount == 6) {
    s.podSpectreCount = 0;
    if (s.podRow < 15) s.spectreActive = 1;
  }

  s.podColumnRoll = g.con.random.next();
  s.podColumn = nearestInt(wholePart(s.podColumnRoll * 80.0f + 1.0f));
  if (s.podColumn > 78) s.podColumn = 78;
  if (s.podColumn < 2) s.podColumn = 2;

  if (s.soundOn == 1) {
    g.con.speaker.tone(38, 1.0f);
    g.con.speaker.tone(44, 1.0f);
    g.con.speaker.tone(50, 1.0f);
  }

  screen.setColor(s.podColor, 0);
  printCodeAt(screen, s.podRow + 1, s.podColumn, static_cast<uint8_t>(s.podChar));

  // Quirk D1: The flash has no pause between its two writes: what lasts is that the
  // four neighbours end blank, whatever they held (an older pod included).
  screen.setColor(7, 0);
  const int neighbours[4][2] = {{s.podRow, s.podColumn},
                                {s.podRow + 1, s.podColumn - 1},
                                {s.podRow + 2, s.podColumn},
                                {s.podRow + 1, s.podColumn + 1}};
  for (const auto& n : neighbours) {
    printCodeAt(screen, n[0], n[1], pieces::kFlashBlock);
    printCodeAt(screen, n[0], n[1], ' ');
  }
}

void drawFunnel(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  screen.setColor(2, 0);
  s.barrierColumn = 1;
  for (s.barrierRow = 1; s.barrierRow <= 22; s.barrierRow = wrap16(s.barrierRow + 1)) {
    printCodeAt(screen, s.barrierRow, s.barrierColumn, 92);
    printCodeAt(screen, s.barrierRow, 80 - s.barrierColumn, 47);
    s.barrierColumn = wrap16(s.barrierColumn + 2);
    switch (s.barrierRow) {
      case 3: case 9: case 13: case 19: case 21:
        drawCrossbar(g);
        break;
      default:
        break;
    }
  }
  screen.setColor(7, 0);
}

// Quirk D3: Uses barrierColumn after its raise, so the bar stops two cells short of
// each diagonal; on row 21 the range is empty.
void drawCrossbar(Game& g) {
  const GameState& s = g.state;
  for (int c = s.barrierColumn + 1; c <= 79 - s.barrierColumn; ++c) {
    printCodeAt(g.con.screen, s.barrierRow, c, 196);
  }
}

void drawArch(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  s.barrierColumn = 1;
  for (s.barrierRow = 22; s.barrierRow >= 1; s.barrierRow = wrap16(s.barrierRow - 1)) {
    screen.setColor(13, 0);
    if (s.barrierColumn % 3 == 0) screen.setColor(19, 0);
    printCodeAt(screen, s.barrierRow, s.barrierColumn, 47);
    printCodeAt(screen, s.barrierRow, 81 - s.barrierColumn, 92);
    s.barrierColumn = wrap16(s.barrierColumn + 2);
  }
  screen.setColor(7, 0);
}

void drawFortress(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;

  // Quirk D2: Row and column come from the same roll, so the fortress always lies on
  // one diagonal of the playfield.
  s.fortressRoll = g.con.random.next();
  s.fortressColumn = nearestInt(wholePart(s.fortressRoll * 80.0f + 1.0f));
  s.fortressRow = nearestInt(wholePart(s.fortressRoll * 24.0f + 1.0f));
  if (s.fortressColumn > 72) s.fortressColumn = 72;
  if (s.fortressColumn < 7) s.fortressColumn = 7;
  if (s.fortressRow > 16) s.fortressRow = 16;
  if (s.fortressRow < 3) s.fortressRow = 3;
  const int row = s.fortressRow;
  const int col = s.fortressColumn;

  screen.setColor(27, 0);
  printCodeAt(screen, row, col, pieces::kFortressCore);

  screen.setColor(10, 0);
  for (int x = col - 5; x <= col + 5; ++x) {
    printCodeAt(screen, row - 2, x, 205);
    printCodeAt(screen, row + 4, x, 205);
  }
  for (int r = row - 1; r <= row + 3; ++r) {
    printCodeAt(screen, r, col - 5, 186);
    printCodeAt(screen, r, col + 5, 186);
  }
  for (int x = col - 4; x <= col + 4; ++x) {
    printCodeAt(screen, row + 3, x, 234);
    screen.setColor(23, 0);
    printCodeAt(screen, row + 2, x, 157);
    screen.setColor(10, 0);
    printCodeAt(screen, row + 1, x, 196);
    if (x != col) printCodeAt(screen, row, x, 203);
    printCodeAt(screen, row - 1, x, 177);
  }

  // Quirk C1: Left in force on purpose: the ship, the shots and the score select no
  // colour, so they blink until some routine selects another one.
  screen.setColor(23, 0);
}

void drawLargeCraft(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;

  s.craftRoll = g.con.random.next();
  s.craftColumn = nearestInt(s.craftRoll * 80.0f + 1.0f);
  s.craftRow = nearestInt(s.craftRoll * 22.0f + 1.0f);
  // Upper limits only: the smallest value a roll gives is 1 anyway.
  if (s.craftColumn > 60) s.craftColumn = 60;
  if (s.craftRow > 17) s.craftRow = 17;
  const int row = s.craftRow;
  const int col = s.craftColumn;

  screen.setColor(14, 0);
  for (int k = 0; k <= 5; ++k) {
    printCodeAt(screen, row + k, col + k, 92);
    printCodeAt(screen, row + k, col + 11 - k, 47);
  }

  screen.setColor(28, 0);
  screen.locate(row, col + 1);
  screen.print(pieces::kCraftTop);

  screen.locate(row + 1, col + 2);
  screen.setColor(9, 0);
  printCode(screen, 47);
  printCode(screen, 248);
  printCode(screen, 248);
  screen.setColor(20, 0);
  printCode(screen, pieces::kCraftCore);
  printCode(screen, pieces::kCraftCore);
  screen.setColor(9, 0);
  printCode(screen, 248);
  printCode(screen, 248);
  printCode(screen, 92);

  screen.setColor(2, 0);
  screen.locate(row + 2, col + 3);
  screen.print(pieces::kCraftDeck);

  screen.setColor(13, 0);
  screen.locate(row + 3, col + 4);
  screen.print(pieces::kCraftKeel);

  screen.setColor(3, 0);
  printCodeAt(screen, row + 4, col + 5, 62);
  printCode(screen, 60);

  screen.setColor(7, 0);
}

void drawMidFieldLine(Game& g) {
  TextScreen& screen = g.con.screen;
  screen.setColor(13, 0);
  screen.locate(13, 1);
  screen.print(repeatCode(80, 196));
  screen.setColor(7, 0);
}

}  // namespace gd
