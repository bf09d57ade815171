// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/cp437.h"
#include "game/pieces.h"
#include "game_fixture.h"

namespace gd::test {
namespace {

using SetupTest = GameTest;

// The pieces' shapes as the player sees them.
std::string glyphsOf(std::string_view codes) {
  std::string out;
  for (char c : codes) out += cp437::toUtf8(static_cast<uint8_t>(c));
  return out;
}

// The shapes are run through CP437 so they read as the player sees them; the blank is compared as
// raw text because it holds only spaces, five wide like the widest raider look.
TEST_F(SetupTest, ShapesAsTheyShow) {
  EXPECT_EQ(glyphsOf(pieces::raiderLook(1).shape), "<<O>>");
  EXPECT_EQ(glyphsOf(pieces::raiderLook(2).shape), "─O─");
  EXPECT_EQ(glyphsOf(pieces::raiderLook(3).shape), "««O»»");
  EXPECT_EQ(glyphsOf(pieces::raiderLook(4).shape), "╓O╖");
  EXPECT_EQ(pieces::kRaiderBlank, "     ");
  EXPECT_EQ(glyphsOf(pieces::kCraftTop), "■■■■■■■■■■");
  EXPECT_EQ(glyphsOf(pieces::kCraftDeck), "──────");
  EXPECT_EQ(glyphsOf(pieces::kCraftKeel), "∩∩∩∩");
  EXPECT_EQ(cp437::toUtf8(pieces::kFlashBlock), "█");
  EXPECT_EQ(cp437::toUtf8(pieces::kShipGlyph), "☺");
}

// The fixture has already initialised the game, so these values come from initialisation alone,
// before any setUpGame call.
TEST_F(SetupTest, InitSetsSoundAndSoftKeys) {
  EXPECT_EQ(s.soundOn, 1);
  EXPECT_EQ(t.keyboard.softKey(1), "@");
  EXPECT_EQ(t.keyboard.softKey(4), "*");
}

// Quirk D6.
TEST_F(SetupTest, DrawsTheEmptyGameScreen) {
  screen.setColor(23, 0);  // a colour left by an earlier screen
  screen.locate(5, 5);
  screen.print("junk");
  setUpGame(g);

  EXPECT_TRUE(playfieldBlank());
  EXPECT_EQ(at(23, 40), 1);
  EXPECT_EQ(attr(23, 40), attrOf(7, 0));
  EXPECT_EQ(span(24, 1, 9), "SCORE =  ");  // no number until the first hit
  EXPECT_EQ(span(24, 39, 44), "FUEL -");
  EXPECT_EQ(span(25, 39, 44), "AMMO -");
  // Each gauge is 35 cells, columns 45 to 79: code 220 for fuel and 179 for ammo, with column 80
  // outside both.
  EXPECT_EQ(span(24, 45, 79), codes(35, 220));
  EXPECT_EQ(span(25, 45, 79), codes(35, 179));
  EXPECT_EQ(at(24, 80), ' ');
  EXPECT_EQ(at(25, 80), 0);  // row 25 after a clear reads 0 until written
  EXPECT_FALSE(screen.keyLineShown());
  EXPECT_EQ(screen.attribute(), attrOf(7, 0));
  // Soft keys 7, 9 and 10 become F, L and R, the keys the other tests press to fire and to step
  // left and right, while key 1 keeps its value from initialisation.
  EXPECT_EQ(t.keyboard.softKey(7), "F");
  EXPECT_EQ(t.keyboard.softKey(9), "L");
  EXPECT_EQ(t.keyboard.softKey(10), "R");
  EXPECT_EQ(t.keyboard.softKey(1), "@");
}

// Quirk R10.
TEST_F(SetupTest, ResetsPerGameFieldsAndLeavesTheOthers) {
  // These per-game fields are given non-zero values so that each reset shows up in the checks
  // below.
  s.fuelBonusCount = 3;
  s.ammoBonusCount = 2;
  s.raiderWave = 1;
  s.spectreRow = 9;
  s.trailLength = 4;
  s.raiderActive[10] = 1;
  s.raiderDestroyed[1] = 1;
  s.shotActive[5] = 1;
  s.shipColumn = 3;
  s.shipLeftColumn = 2;
  s.shipRightColumn = 4;
  // Not the setup's to reset.
  s.score = 120;
  s.fuelUsed = 7;
  s.ammoUsed = 6;
  s.fuelBurn = 5;
  s.ammoBurn = 1;
  s.shotsInFlight = 2;
  s.gameClock = 444;
  s.spectreActive = 1;
  s.spawnTick = 42;

  setUpGame(g);

  EXPECT_EQ(s.fuelBonusCount, 0);
  EXPECT_EQ(s.ammoBonusCount, 0);
  EXPECT_EQ(s.raiderWave, 0);
  EXPECT_EQ(s.spectreRow, 0);
  EXPECT_EQ(s.trailLength, 0);
  EXPECT_EQ(s.raiderActive[10], 0);
  EXPECT_EQ(s.raiderDestroyed[1], 0);
  EXPECT_EQ(s.shotActive[5], 0);
  EXPECT_EQ(s.running, 1);
  // The rank thresholds start one below 50000 and 100000.
  EXPECT_EQ(s.rankThresholdLow, 49999.0f);
  EXPECT_EQ(s.rankThresholdHigh, 99999.0f);
  EXPECT_EQ(s.shipColumn, 40);
  EXPECT_EQ(s.shipLeftColumn, 40);
  EXPECT_EQ(s.shipRightColumn, 40);

  // The score, supply counters, clock, spawn tick and spectre flag keep the values set above, so
  // setUpGame alone does not start those from zero.
  EXPECT_EQ(s.score, 120.0f);
  EXPECT_EQ(s.fuelUsed, 7);
  EXPECT_EQ(s.ammoUsed, 6);
  EXPECT_EQ(s.fuelBurn, 5);
  EXPECT_EQ(s.ammoBurn, 1);
  EXPECT_EQ(s.shotsInFlight, 2);
  EXPECT_EQ(s.gameClock, 444.0f);
  EXPECT_EQ(s.spectreActive, 1);
  EXPECT_EQ(s.spawnTick, 42.0f);
}

}  // namespace
}  // namespace gd::test
