// SPDX-License-Identifier: GPL-3.0-or-later
// Program-start state (the shapes and soft keys 1 and 4) and the game-start
// setup that draws the empty game screen.
#include "game/setup.h"

#include "game/cell_drawing.h"
#include "game/pieces.h"

namespace gd {

void initGameState(Game& g) {
  g.state.soundOn = 1;
  g.con.keyboard.setSoftKey(1, "@");
  g.con.keyboard.setSoftKey(4, "*");
}

void setUpGame(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;

  s.fuelBonusCount = 0;
  s.rankThresholdLow = 49999.0f;
  s.rankThresholdHigh = 99999.0f;
  s.ammoBonusCount = 0;
  s.raiderWave = 0;
  // Quirk R10: A spectre flight cut short by the previous game or demonstration is
  // dropped with its trail, never restored onto the new screen.
  s.spectreRow = 0;
  s.trailLength = 0;

  s.raiderDestroyed.fill(0);
  s.raiderActive.fill(0);
  s.shotActive.fill(0);

  s.running = 1;

  screen.setColor(7, 0);
  screen.setKeyLine(false);
  screen.clear();

  s.shipLeftColumn = 40;
  s.shipRightColumn = 40;
  s.shipColumn = 40;
  printCodeAt(screen, pieces::kShipRow, 40, pieces::kShipGlyph);

  g.con.keyboard.setSoftKey(7, "F");
  g.con.keyboard.setSoftKey(9, "L");
  g.con.keyboard.setSoftKey(10, "R");
  screen.setKeyLine(false);

  // Quirk D6: The score number itself is first printed by the first scoring hit.
  screen.locate(24, 1);
  screen.print("SCORE = ");
  screen.locate(24, 39);
  screen.print("FUEL -");
  screen.locate(25, 39);
  screen.print("AMMO -");

  using pieces::kAmmoGauge, pieces::kFuelGauge;
  for (int c = pieces::kGaugeFirstColumn; c <= pieces::kGaugeLastColumn; ++c) {
    printCodeAt(screen, kFuelGauge.row, c, kFuelGauge.fullCell);
    printCodeAt(screen, kAmmoGauge.row, c, kAmmoGauge.fullCell);
  }
}

}  // namespace gd
