// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/cell_drawing.h"
#include "game/shots.h"
#include "game/structures.h"
#include "game_fixture.h"

namespace gd::test {
namespace {

// Played first, then the second tune, when a core is hit with sound on.
const std::string kWipeTune1 =
    "play MFL32O3GGAGGO4CO3GGAGGO4CO3GAGDGAGO4CO3GGADGAGFFECO4CO3GFFECDFECDFDFDFO4CO3O4CO3O2O3CO2"
    "BAAGO3CO2BAGEGFFCCCCFE";
const std::string kWipeTune2 =
    "play MFFEDDCCFFEEDDCO3FFCEEDCCDFFEEDDO4GO5CO4O4CO4BBAGFFEEGADCDO5CO4BBO5CO4GAGFEEFGADDCCCFEFEAG"
    "AO5CO4BGAEAGFEFFDO4CDBO5C";

class ShotsTest : public GameTest {
 protected:
  // Setup puts the ship at column 40, so every shot here flies up that column unless shipColumn is
  // changed.
  ShotsTest() { setUpGame(g); }

  // Fires from the ship's column and runs the flight step, as one pass does.
  void fireAndFly() {
    // The shot is drawn on row 22 by the first advance, so after this call each further step
    // raises it one row.
    fireShot(g);
    advanceShots(g);
  }
  void fly(int steps) {
    for (int i = 0; i < steps; ++i) advanceShots(g);
  }
  // Column 40, rows 1 to 22, as text.
  std::string column40() const {
    std::string out;
    for (int r = 1; r <= 22; ++r) out.push_back(static_cast<char>(at(r, 40)));
    return out;
  }
};

TEST_F(ShotsTest, ShotThroughAnEmptyColumn) {
  passWithKey(Key::ch('F'));
  EXPECT_EQ(at(22, 40), 179);  // drawn in the pass of the fire
  EXPECT_EQ(s.shotsInFlight, 1);
  // Twenty-one more passes take the shot to row 1; its ammo is not booked while it is still in
  // flight.
  idlePasses(21);
  EXPECT_EQ(at(1, 40), 179);
  EXPECT_EQ(at(2, 40), ' ');
  EXPECT_EQ(s.ammoUsed, 0);
  // The pass after row 1 removes the shot and books one ammo cell, blanking column 79 of row 25,
  // so the gauge drains from the right.
  idlePasses(1);
  EXPECT_EQ(at(1, 40), ' ');
  EXPECT_EQ(s.shotsInFlight, 0);
  EXPECT_EQ(s.shotActive[1], 0);
  EXPECT_EQ(s.ammoUsed, 1);
  EXPECT_EQ(at(25, 79), ' ');
  EXPECT_TRUE(playfieldBlank());
}

// Quirk D7.
TEST_F(ShotsTest, WhatAShotMeets) {
  struct Case {
    uint8_t code;
    bool stops;
  };
  // Barriers stop the shot and are worn away; other codes are flown through.
  const Case cases[] = {{47, true},   {92, true},   {196, true},  {205, true},
                        {186, true},  {234, true},  {157, true},  {177, false},
                        {203, false}, {254, false}, {248, false}, {239, false},
                        {62, false},  {60, false},  {179, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    // Setup, the in-flight count and the ammo burn are reset because each case would otherwise
    // inherit the previous case's shot and booking.
    setUpGame(g);
    s.shotsInFlight = 0;
    s.ammoBurn = 0;
    printCodeAt(screen, 10, 40, c.code);
    // Only column 40 is in the shot's path; the copy at column 41 checks that nothing spreads
    // sideways.
    printCodeAt(screen, 10, 41, c.code);
    fireAndFly();
    // After the first advance on row 22, twelve more steps reach row 10, where the shot draws over
    // the code whether or not it stops.
    fly(12);  // rows 22 .. 10
    EXPECT_EQ(at(10, 40), 179);
    EXPECT_EQ(s.shotStopped[1], c.stops ? 1 : 0);
    // On the next step a stopped shot ends and leaves the column blank, booking one burn; a
    // passing shot moves to row 9 and leaves a space, so the code it flew through is not restored.
    fly(1);
    if (c.stops) {
      EXPECT_EQ(s.shotActive[1], 0);
      EXPECT_EQ(s.ammoBurn, 1);
      EXPECT_EQ(column40(), std::string(22, ' '));
    } else {
      EXPECT_EQ(at(9, 40), 179);
      EXPECT_EQ(at(10, 40), ' ');
    }
    EXPECT_EQ(at(10, 41), c.code);  // the neighbour is untouched
    EXPECT_EQ(s.score, 0.0f);
  }
}

TEST_F(ShotsTest, PodHitsScoreAndPlayTheirTune) {
  struct Case {
    uint8_t code;
    float points;
    const char* tune;
  };
  // The four pod codes score 10, 50, 100 and 300 points, each with its own tune.
  const Case cases[] = {{15, 10, "play MBO5L16FA"},
                        {206, 50, "play MBO1L16FAO2C"},
                        {21, 100, "play MBO2L16FAO3CO2G"},
                        {216, 300, "play MBO3L16FAO4CO3GAF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    setUpGame(g);
    s.score = 0;
    s.shotsInFlight = 0;
    t.speaker.calls.clear();
    printCodeAt(screen, 5, 40, c.code);
    fireAndFly();
    fly(17);  // rows 22 .. 5
    EXPECT_EQ(s.score, c.points);
    EXPECT_EQ(s.shotStopped[1], 1);
    EXPECT_EQ(at(5, 40), 179);
    EXPECT_EQ(t.speaker.calls, std::vector<std::string>{c.tune});
    EXPECT_EQ(span(24, 1, 8), "SCORE = ");
    // The score is shown with a space on each side from column 9, e.g. 50 shows as " 50 " in
    // columns 9 to 12.
    const std::string shown = " " + std::to_string(static_cast<int>(c.points)) + " ";
    EXPECT_EQ(span(24, 9, 8 + static_cast<int>(shown.size())), shown);
    // The pod stopped the shot, so the next step erases the shot and the pod with it.
    fly(1);
    EXPECT_EQ(at(5, 40), ' ');
  }
}

// Quirk D8.
TEST_F(ShotsTest, RaiderCentreBlanksSevenCellsAndSweeps) {
  struct Case {
    int centre;
    int from, to;  // blanked columns
  };
  // Near the left edge the seven blanked columns start at column 1 rather than going below it:
  // centre 3 blanks 1 to 7, not 0 to 6.
  for (const Case c : {Case{40, 37, 43}, Case{3, 1, 7}}) {
    SCOPED_TRACE(c.centre);
    setUpGame(g);
    t.speaker.calls.clear();
    s.score = 0;
    s.shotsInFlight = 0;
    s.shipColumn = static_cast<int16_t>(c.centre);
    screen.locate(8, 1);
    // Row 8 is filled with x from column 1 to 79 so every cell that is blanked, and none other,
    // shows.
    screen.print(codes(79, 'x'));
    screen.locate(8, c.centre - 2);
    screen.print("<<O>>");
    fireAndFly();
    fly(14);  // rows 22 .. 8
    EXPECT_EQ(s.score, 250.0f);
    for (int col = 1; col <= 79; ++col) {
      // The centre keeps the shot mark, the rest of the seven cells are blank and all others keep
      // their x.
      const int expected = col == c.centre ? 179 : (col >= c.from && col <= c.to ? ' ' : 'x');
      EXPECT_EQ(at(8, col), expected) << col;
    }
    std::vector<std::string> expected;
    // A raider hit plays eleven tones, 3000 to 4000 Hz in steps of 100, each 0.4 long.
    for (int f = 3000; f <= 4000; f += 100) expected.push_back("tone " + std::to_string(f) + " 0.4");
    EXPECT_EQ(t.speaker.calls, expected);
  }
}

// Quirks D7, S1.
TEST_F(ShotsTest, FortressCoreWipesThePlayfieldAndScoresNothing) {
  for (int sound : {1, 0}) {
    SCOPED_TRACE(sound);
    setUpGame(g);
    s.soundOn = static_cast<int16_t>(sound);
    s.shotsInFlight = 0;
    t.speaker.calls.clear();
    printCodeAt(screen, 13, 40, 233);
    printCodeAt(screen, 3, 10, 15);  // everything else on the playfield goes too
    // A barrier is placed just above the core; the wipe removes it along with the pod at row 3.
    printCodeAt(screen, 12, 40, 205);
    fireAndFly();
    // From row 22, nine steps reach the core on row 13.
    fly(9);  // rows 22 .. 13
    EXPECT_TRUE(playfieldBlank());  // no glyph is left on the core's cell
    EXPECT_EQ(s.shotStopped[1], 1);
    EXPECT_EQ(s.score, 0.0f);
    EXPECT_EQ(at(23, 40), 1);  // the ship's row stays
    // A core scores nothing, so the score field stays unprinted.
    EXPECT_EQ(span(24, 1, 9), "SCORE =  ");
    if (sound == 1) {
      EXPECT_EQ(t.speaker.calls, (std::vector<std::string>{kWipeTune1, kWipeTune2}));
    } else {
      EXPECT_TRUE(t.speaker.calls.empty());
    }
    // Even after the wipe, the shot ends on the next step and books one ammo burn.
    fly(1);
    EXPECT_EQ(s.shotsInFlight, 0);
    EXPECT_EQ(s.ammoBurn, 1);
  }
}

TEST_F(ShotsTest, LargeCraftCoreScoresAndWipes) {
  // The craft's core spans two cells; the shot meets only the one in column 40 and scores 500.
  printCodeAt(screen, 6, 40, 232);
  printCodeAt(screen, 6, 41, 232);
  printCodeAt(screen, 2, 2, 21);
  fireAndFly();
  fly(16);  // rows 22 .. 6
  EXPECT_EQ(s.score, 500.0f);
  EXPECT_EQ(span(24, 9, 13), " 500 ");
  EXPECT_EQ(t.speaker.calls, (std::vector<std::string>{kWipeTune1, kWipeTune2}));
  // The wipe came first; the shot then drew itself on the core's cell.
  EXPECT_EQ(at(6, 40), 179);
  // The second core cell and the pod far away are gone with the wipe.
  EXPECT_EQ(at(6, 41), ' ');
  EXPECT_EQ(at(2, 2), ' ');
}

TEST_F(ShotsTest, SoundOffHitsAreSilent) {
  s.soundOn = 0;
  // Code 79 is a raider's centre, worth 250, and 216 a pod worth 300, so both hits give 550 with
  // no tune or tone.
  printCodeAt(screen, 20, 40, 79);
  printCodeAt(screen, 10, 40, 216);
  fireAndFly();
  fly(2);
  fireAndFly();
  fly(12);
  EXPECT_EQ(s.score, 550.0f);
  EXPECT_TRUE(t.speaker.calls.empty());
}

TEST_F(ShotsTest, ScoreRefills) {
  struct Case {
    float scoreBefore;
    int16_t fuelBonus, ammoBonus;
    int16_t fuelBonusAfter, ammoBonusAfter;
    int16_t fuelUsedAfter, ammoUsedAfter;
  };
  const Case cases[] = {
      {940, 0, 0, 0, 0, 20, 20},    // 990: no refill
      {990, 0, 0, 1, 0, 5, 20},     // 1040: fuel
      {1990, 1, 0, 2, 1, 5, 5},     // 2040: fuel and ammo
      {2990, 2, 0, 3, 1, 5, 5},     // the ammo count catches up at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scoreBefore);
    setUpGame(g);
    s.shotsInFlight = 0;
    s.score = c.scoreBefore;
    s.fuelBonusCount = c.fuelBonus;
    s.ammoBonusCount = c.ammoBonus;
    s.fuelUsed = 20;
    s.ammoUsed = 20;
    // The pod sits on row 22, so the shot meets it in fireAndFly itself.
    printCodeAt(screen, 22, 40, 206);
    fireAndFly();
    EXPECT_EQ(s.fuelBonusCount, c.fuelBonusAfter);
    EXPECT_EQ(s.ammoBonusCount, c.ammoBonusAfter);
    EXPECT_EQ(s.fuelUsed, c.fuelUsedAfter);
    EXPECT_EQ(s.ammoUsed, c.ammoUsedAfter);
  }
}

// Quirk D4.
TEST_F(ShotsTest, FuelRefillRedrawsTheCellsGivenBack) {
  struct Case {
    int16_t usedBefore;
    int from, to;  // redrawn columns
    int16_t usedAfter;
  };
  // A fuel refill takes 15 off the used count but never below 1: 20 gives 5 and redraws columns 60
  // to 74, 10 gives 1 and redraws 70 to 78, and 0 gives 1 with nothing redrawn.
  for (const Case c : {Case{20, 60, 74, 5}, Case{10, 70, 78, 1}, Case{0, 1, 0, 1}}) {
    SCOPED_TRACE(c.usedBefore);
    setUpGame(g);
    s.fuelUsed = c.usedBefore;
    if (c.usedBefore > 0) {  // as the gauge step leaves it
      // Blanks the last usedBefore cells, columns 80 minus used up to 79, as booked cells appear.
      screen.locate(24, 80 - c.usedBefore);
      screen.printSpaces(c.usedBefore);
    }
    refillFuel(g);
    EXPECT_EQ(s.fuelUsed, c.usedAfter);
    for (int col = 45; col <= 79; ++col) {
      const bool full = col < 80 - c.usedBefore || (col >= c.from && col <= c.to);
      EXPECT_EQ(at(24, col), full ? 220 : ' ') << col;
    }
  }
  // From 0, column 79 still shows a full cell until the next booking blanks
  // columns 78 and 79 together.
  EXPECT_EQ(at(24, 79), 220);
  // Eleven burn steps book one more cell.
  s.fuelBurn = 11;
  updateGauges(g);
  EXPECT_EQ(glyphs(24, 77, 79), "▄  ");
}

// Quirk D5.
TEST_F(ShotsTest, AmmoRefillDrawsArrows) {
  s.ammoUsed = 20;
  // Twenty used ammo cells leave columns 60 to 79 blank.
  screen.locate(25, 60);
  screen.printSpaces(20);
  refillAmmo(g);
  EXPECT_EQ(s.ammoUsed, 5);
  EXPECT_EQ(span(25, 45, 59), codes(15, 179));
  // The fifteen cells given back are drawn as code 24, unlike the 179 of the full gauge; columns
  // 75 to 79 stay blank for the five still used.
  EXPECT_EQ(span(25, 60, 74), codes(15, 24));
  EXPECT_EQ(span(25, 75, 79), "     ");
}

TEST_F(ShotsTest, RefillNeverDrawsOverTheGaugeLabel) {
  // The demonstration never books its gauges, so a used count can pass 35
  // there, and even 80.
  for (int16_t used : {int16_t{50}, int16_t{120}}) {
    setUpGame(g);
    // With 50 and 120 used the count drops by exactly 15, and the label in columns 39 to 44 is
    // left intact.
    s.fuelUsed = used;
    refillFuel(g);
    EXPECT_EQ(s.fuelUsed, used - 15);
    EXPECT_EQ(span(24, 39, 44), "FUEL -");
  }
}

TEST_F(ShotsTest, FiveShotsAtMost) {
  // The sixth fire is ignored with all five shot slots in use; each shot flies from column 40 and
  // shows on row 22.
  for (int i = 0; i < 6; ++i) fireShot(g);
  EXPECT_EQ(s.shotsInFlight, 5);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.shotActive[i], 1);
  advanceShots(g);
  EXPECT_EQ(at(22, 40), 179);
}

TEST_F(ShotsTest, AmmoLeftLimitsShotsInFlight) {
  // With 34 of 35 ammo cells used only one shot may be in flight, so the later fires add nothing
  // while it flies.
  s.ammoUsed = 34;
  fireAndFly();
  EXPECT_EQ(s.shotsInFlight, 1);
  for (int i = 0; i < 3; ++i) fireAndFly();
  EXPECT_EQ(s.shotsInFlight, 1);
  EXPECT_EQ(s.shotActive[2], 0);
}

// Quirk R1.
TEST_F(ShotsTest, ShotsEndingInOnePassBookOneAmmoCell) {
  printCodeAt(screen, 21, 40, 47);
  printCodeAt(screen, 21, 41, 47);
  fireShot(g);
  // The second shot is fired from column 41 by changing shipColumn alone, without redrawing the
  // ship.
  s.shipColumn = 41;
  fireShot(g);
  // Step one draws both on row 22, step two stops both on the barriers of row 21, step three ends
  // both.
  fly(3);  // both stop on row 21, then both end
  EXPECT_EQ(s.shotsInFlight, 0);
  updateGauges(g);
  EXPECT_EQ(s.ammoUsed, 1);
  EXPECT_EQ(glyphs(25, 78, 79), "│ ");
}

TEST_F(ShotsTest, FunnelDiagonalLosesOneCellPerShot) {
  drawFunnel(g);  // column 39: "/" on row 21, "\" on row 20
  // Column 39 holds both funnel diagonals, one above the other.
  s.shipColumn = 39;
  fireAndFly();
  fly(1);
  EXPECT_EQ(s.shotStopped[1], 1);
  // The first shot ends and wears away the slash on row 21, leaving the backslash on row 20 in
  // place.
  fly(1);
  EXPECT_EQ(at(21, 39), ' ');
  EXPECT_EQ(at(20, 39), 92);
  fireAndFly();
  // The second shot passes the gap on row 21 without stopping and stops on the backslash one row
  // higher.
  fly(1);  // through the gap
  EXPECT_EQ(at(21, 39), 179);
  EXPECT_EQ(s.shotStopped[1], 0);
  fly(1);
  EXPECT_EQ(at(20, 39), 179);
  EXPECT_EQ(s.shotStopped[1], 1);
}
}  // namespace
}  // namespace gd::test
