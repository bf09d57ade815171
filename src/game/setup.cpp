// Program-start state (the shapes and soft keys 1 and 4) and the game-start
// setup that draws the empty game screen.
#include "game/setup.h"

#include "game/cell_drawing.h"

namespace gd {

namespace {

std::string codes(std::initializer_list<uint8_t> list) {
  std::string s;
  for (uint8_t c : list) s.push_back(static_cast<char>(c));
  return s;
}

}  // namespace

void initGameState(Game& g) {
  GameState& s = g.state;
  s.raiderShapes[1] = "<<O>>";
  s.raiderShapes[2] = codes({196, 79, 196});
  s.raiderShapes[3] = codes({174, 174, 79, 175, 175});
  s.raiderShapes[4] = codes({214, 79, 183});
  s.raiderBlank = "     ";
  s.craftTopShape = repeatCode(10, 254);
  s.craftDeckShape = repeatCode(6, 196);
  s.craftKeelShape = repeatCode(4, 239);
  s.flashBar = repeatCode(80, 219);
  s.legendWords[1] = "ALIEN";
  s.legendWords[2] = "RAIDER";
  s.legendWords[3] = "SHIPS";
  s.soundOn = 1;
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
  // A spectre flight cut short by the previous game or demonstration is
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
  printCodeAt(screen, 23, 40, 1);

  g.con.keyboard.setSoftKey(7, "F");
  g.con.keyboard.setSoftKey(9, "L");
  g.con.keyboard.setSoftKey(10, "R");
  screen.setKeyLine(false);

  // The score number itself is first printed by the first scoring hit.
  screen.locate(24, 1);
  screen.print("SCORE = ");
  screen.locate(24, 39);
  screen.print("FUEL -");
  screen.locate(25, 39);
  screen.print("AMMO -");

  for (int c = 45; c <= 79; ++c) {
    printCodeAt(screen, 24, c, 220);
    printCodeAt(screen, 25, c, 179);
  }
}

}  // namespace gd
