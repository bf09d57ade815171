// SPDX-License-Identifier: GPL-3.0-or-later
// The spectre and the raider waves. Both find what they meet only by reading
// screen cells back; neither keeps a map of the playfield.
#include "game/attackers.h"

#include "console/numbers.h"
#include "game/cell_drawing.h"
#include "game/pieces.h"

namespace gd {

namespace {

constexpr uint8_t kShipChar = pieces::kShipGlyph;
constexpr uint8_t kTrailChar = pieces::kTrailGlyph;
using pieces::kLastPlayfieldRow;
using pieces::kShipRow;

// Raiders wrap inside rows 1..20 and columns 1..75 (so a 5-wide shape always
// fits on its row).
constexpr int16_t kRaiderLastRow = 20;
constexpr int16_t kRaiderLastColumn = 75;

}  // namespace

void startSpectreFlight(Game& g) {
  GameState& s = g.state;
  s.spectreRow = s.podRow;
  s.spectreTarget = s.shipColumn;
  s.spectreX = static_cast<float>(s.podColumn);
  // Columns per row, so that the line from the pod meets the target on row 23.
  s.spectreSlope = static_cast<float>(wrap16(s.shipColumn - s.podColumn)) /
                   static_cast<float>(wrap16(kLastPlayfieldRow - s.spectreRow + 1));
}

void spectreStep(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  if (s.spectreRow == 0) startSpectreFlight(g);
  s.spectreRow = wrap16(s.spectreRow + 1);
  if (s.spectreRow > kLastPlayfieldRow) {
    spectreStrike(g);
    s.spectreRow = 0;
    s.spectreActive = 0;
    return;
  }
  s.spectreX = s.spectreX + s.spectreSlope;
  int16_t column = nearestInt(s.spectreX);
  // Quirk R4: Only the drawn column is held at the target; spectreX runs on unclamped.
  if (s.spectreSlope > 0 && column > s.spectreTarget) column = s.spectreTarget;
  if (s.spectreSlope < 0 && column < s.spectreTarget) column = s.spectreTarget;

  const int under = screen.cellChar(s.spectreRow, column);
  printCodeAt(screen, s.spectreRow, column, kTrailChar);  // Quirk C5: in whatever colours are in force

  s.trailLength = wrap16(s.trailLength + 1);
  s.trailRow[s.trailLength] = s.spectreRow;
  s.trailColumn[s.trailLength] = column;
  s.trailChar[s.trailLength] = static_cast<int16_t>(under);
}

void spectreStrike(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  const int struck = screen.cellChar(kShipRow, s.spectreTarget);
  if (struck == kShipChar) {
    if (s.soundOn == 1) {
      for (int f = 5000; f >= 3000; f -= 20) g.con.speaker.tone(static_cast<int16_t>(f), 0.4f);
    }
    const std::string flashBar = repeatCode(80, pieces::kFlashBlock);
    for (int flash = 0; flash < 4; ++flash) {
      screen.locate(kShipRow, 1);
      screen.setColor(0, 7);
      screen.print(flashBar);
      screen.locate(kShipRow, 1);
      screen.setColor(7, 0);
      screen.print(flashBar);
    }
    // Row 23 becomes 80 blanks.
    screen.locate(kShipRow, 1);
    screen.printSpaces(79);
    screen.print(" ");
    // Quirk R3: The gauge step of the same pass adds one more cell of each (8 and 4 in
    // all); the demonstration books nothing, so there these only pile up.
    s.fuelUsed = wrap16(s.fuelUsed + 7);
    s.ammoUsed = wrap16(s.ammoUsed + 3);
    s.ammoBurn = 11;
    s.fuelBurn = 11;
    printCodeAt(screen, kShipRow, s.spectreTarget, static_cast<uint8_t>(struck));  // the flash left 7 on 0
  }
  // Quirk D10: Oldest first, in the colours in force: whatever reached a trail cell since
  // (a raider, a shot) is overwritten by what the cell showed when the
  // spectre passed.
  for (int k = 1; k <= s.trailLength; ++k) {
    printCodeAt(screen, s.trailRow[k], s.trailColumn[k], static_cast<uint8_t>(s.trailChar[k]));
  }
  s.trailLength = 0;
}

void raiderStep(Game& g) {
  GameState& s = g.state;
  s.raiderSlot = wrap16(s.raiderSlot + 1);
  if (s.raiderSlot > s.raiderSlots) s.raiderSlot = 1;
  const int i = s.raiderSlot;
  if (s.raiderActive[i] == 1 && s.raiderDestroyed[i] == 0) {
    moveRaider(g, i);
  } else if (s.raiderActive[i] == 0 && s.raiderDestroyed[i] == 0) {
    s.raiderActive[i] = 1;
    launchRaider(g, i);
  }
  // A destroyed slot stays empty until the wave ends; its turn is used up.
}

void launchRaider(Game& g, int slot) {
  GameState& s = g.state;
  Random& random = g.con.random;
  const float clock = s.gameClock;

  int16_t columnStep = 0;
  if (clock < 40000.0f) {
    columnStep = 1;
    s.raiderPeriod = 2;
  } else if (clock < 80000.0f) {
    columnStep = -1;
    s.raiderPeriod = 3;
  } else if (clock < 120000.0f) {
    columnStep = 0;
    s.raiderPeriod = 5;
  } else {
    // Only the demonstration's scaled clock gets here.
    const float r = random.next();
    columnStep = r > 0.8f ? 1 : (r > 0.4f ? -1 : 0);
    s.raiderPeriod = 3;
  }

  int16_t rowStep = 0;
  if (clock < 23000.0f) {
    rowStep = 0;
  } else if (clock < 50000.0f) {
    rowStep = -1;
  } else if (clock < 85000.0f) {
    rowStep = 1;
  } else {
    const float r = random.next();
    rowStep = r < 0.4f ? 1 : (r < 0.8f ? -1 : 0);
  }
  if (columnStep == 0 && rowStep == 0) rowStep = 1;

  int16_t column = nearestInt(80.0f * random.next() + 1.0f);
  int16_t row = nearestInt(20.0f * random.next() + 1.0f);
  if (column > kRaiderLastColumn) column = 1;
  if (row > kRaiderLastRow) row = 1;
  if (rowStep == 1 && row > 3) row = 3;  // raiders that move down start high

  const float r = random.next();
  const int16_t shape = r > 0.9f ? 1 : (r > 0.7f ? 2 : (r > 0.4f ? 3 : 4));

  s.raiderColumnStep[slot] = columnStep;
  s.raiderRowStep[slot] = rowStep;
  s.raiderShape[slot] = shape;
  s.raiderForeground[slot] = pieces::raiderLook(shape).foreground;
  s.raiderBackground[slot] = pieces::raiderLook(shape).background;
  s.raiderColumn[slot] = column;
  s.raiderRow[slot] = row;

  // Drawn over whatever the cells hold; nothing is tested.
  TextScreen& screen = g.con.screen;
  screen.locate(row, column);
  screen.setColor(s.raiderForeground[slot], s.raiderBackground[slot]);
  screen.print(pieces::raiderLook(shape).shape);
  screen.setColor(7, 0);
}

void moveRaider(Game& g, int slot) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  const int16_t row = s.raiderRow[slot];
  const int16_t column = s.raiderColumn[slot];

  // A blank first cell means the raider is gone, whatever blanked it (a shot
  // at its centre, another raider's erase, a trail restore). Points were
  // given, if at all, by the shot.
  if (screen.cellChar(row, column) == ' ') {
    s.raiderActive[slot] = 0;
    screen.locate(row, column);
    screen.print(pieces::kRaiderBlank);
    s.raiderDestroyed[slot] = 1;
    return;
  }

  int16_t newColumn = wrap16(column + s.raiderColumnStep[slot]);
  int16_t newRow = wrap16(row + s.raiderRowStep[slot]);
  bool escaped = false;
  if (newColumn > kRaiderLastColumn) {
    newColumn = 1;
    escaped = true;
  }
  if (newRow > kRaiderLastRow) {
    newRow = 1;
    escaped = true;
  }
  if (newColumn < 1) {
    newColumn = kRaiderLastColumn;
    escaped = true;
  }
  // Quirk R5: Leaving over the top edge is free: only the right, bottom and left edges
  // cost fuel.
  if (newRow < 1) newRow = kRaiderLastRow;
  if (escaped) {
    s.fuelUsed = wrap16(s.fuelUsed + 2);
    s.fuelBurn = 11;
  }

  // Quirk C4: The old place is blanked in the raider's own colours (its background
  // stays behind), and five cells wide even for a 3-wide shape.
  screen.locate(row, column);
  screen.setColor(s.raiderForeground[slot], s.raiderBackground[slot]);
  screen.print(pieces::kRaiderBlank);
  screen.locate(newRow, newColumn);
  screen.print(pieces::raiderLook(s.raiderShape[slot]).shape);
  screen.setColor(7, 0);

  if (s.soundOn == 1) g.con.speaker.tone(wrap16(4000 - 100 * newRow), 0.1f);

  s.raiderRow[slot] = newRow;
  s.raiderColumn[slot] = newColumn;
}

void endRaiderWave(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  // Quirk D9: raiderRow is never reset, so every slot that has ever held a raider is
  // blanked at its last place, destroyed ones and whatever now stands there
  // included.
  for (int i = 1; i <= s.raiderSlots; ++i) {
    if (s.raiderRow[i] == 0) continue;
    screen.locate(s.raiderRow[i], s.raiderColumn[i]);
    screen.print(pieces::kRaiderBlank);
    s.raiderActive[i] = 0;
    s.raiderDestroyed[i] = 0;
  }
}

}  // namespace gd
