// SPDX-License-Identifier: GPL-3.0-or-later
// The player's ship: one character (code 1) on row 23 that steps left and
// right, wrapping at the screen's edges. A step never reads the screen; the
// ship selects no colour of its own and is drawn in whatever colour is in
// force (blinking after the fortress, by design).
#include "game/ship.h"

#include "console/numbers.h"
#include "game/cell_drawing.h"
#include "game/pieces.h"

namespace gd {

namespace {
using pieces::kShipRow;
constexpr uint8_t kShipChar = pieces::kShipGlyph;
}  // namespace

void moveShipRight(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  int16_t column = wrap16(s.shipColumn + 1);
  if (column > 80) column = 1;
  s.shipRightColumn = column;
  s.shipColumn = column;
  int16_t vacated = wrap16(column - 1);
  if (vacated < 1) vacated = 80;
  printCodeAt(screen, kShipRow, column, kShipChar);
  printCodeAt(screen, kShipRow, vacated, ' ');
  s.fuelBurn = wrap16(s.fuelBurn + 1);
}

void moveShipLeft(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  int16_t column = wrap16(s.shipColumn - 1);
  if (column < 1) column = 80;
  s.shipLeftColumn = column;
  int16_t vacated = wrap16(column + 1);
  if (vacated > 80) vacated = 1;
  printCodeAt(screen, kShipRow, column, kShipChar);
  printCodeAt(screen, kShipRow, vacated, ' ');
  s.shipColumn = column;
  s.fuelBurn = wrap16(s.fuelBurn + 1);
}

}  // namespace gd
