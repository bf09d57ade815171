// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "attackers_fixture.h"
#include "game/pieces.h"
#include "game/shots.h"

namespace gd::test {
namespace {

using RaidersTest = AttackersTest;

// Draw ranges that pin the launch values down exactly.
constexpr DrawRange kColumn41{0.49375f, 0.50625f};   // nearestInt(80r + 1) = 41
constexpr DrawRange kColumn75{0.91875f, 0.93125f};   // 75
constexpr DrawRange kColumnPast75{0.95f, 1.0f};      // 77..81, which becomes 1
constexpr DrawRange kRow11{0.475f, 0.525f};          // nearestInt(20r + 1) = 11
constexpr DrawRange kRow20{0.925f, 0.975f};          // 20
constexpr DrawRange kRowPast20{0.98f, 1.0f};         // 21, which becomes 1
constexpr DrawRange kShape1{0.95f, 1.0f}, kShape2{0.75f, 0.85f}, kShape3{0.5f, 0.6f}, kShape4{0.1f, 0.3f};
constexpr DrawRange kHigh{0.85f, 1.0f}, kMiddle{0.5f, 0.7f}, kLow{0.1f, 0.3f};

// Quirk M4.
TEST_F(RaidersTest, LaunchByClockPlacesAndColoursTheRaider) {
  struct Case {
    float clock;
    std::vector<DrawRange> draws;
    int16_t colStep, rowStep, period, row, col, shape, fg, bg;
  };
  const Case cases[] = {
      {1000, {kColumn41, kRow11, kShape1}, 1, 0, 2, 11, 41, 1, 14, 5},
      {30000, {kColumnPast75, kRowPast20, kShape2}, 1, -1, 2, 1, 1, 2, 2, 4},
      // Raiders that move down start in rows 1 to 3.
      {60000, {kColumn75, kRow11, kShape3}, -1, 1, 3, 3, 75, 3, 12, 1},
      // A drawn row step of 0 with a column step of 0 becomes +1.
      {90000, {kHigh, kColumn41, kRow20, kShape4}, 0, 1, 5, 3, 41, 4, 13, 2},
      // Only the demonstration's scaled clock reaches the drawn column step.
      {200000, {kHigh, kMiddle, kColumn41, kRow20, kShape1}, 1, -1, 3, 20, 41, 1, 14, 5},
      {200000, {kLow, kLow, kColumn41, kRow11, kShape2}, 0, 1, 3, 3, 41, 2, 2, 4},
      {200000, {kMiddle, kHigh, kColumn41, kRow11, kShape2}, -1, 0, 3, 11, 41, 2, 2, 4},
  };
  int slot = 0;
  for (const Case& c : cases) {
    ++slot;
    SCOPED_TRACE("clock " + std::to_string(c.clock) + " slot " + std::to_string(slot));
    s.gameClock = c.clock;
    t.random.setState(stateForDraws(c.draws));
    launchRaider(g, slot);
    EXPECT_EQ(s.raiderColumnStep[slot], c.colStep);
    EXPECT_EQ(s.raiderRowStep[slot], c.rowStep);
    EXPECT_EQ(s.raiderPeriod, c.period);
    EXPECT_EQ(s.raiderRow[slot], c.row);
    EXPECT_EQ(s.raiderColumn[slot], c.col);
    EXPECT_EQ(s.raiderShape[slot], c.shape);
    const std::string& shape = std::string(pieces::raiderLook(c.shape).shape);
    EXPECT_EQ(span(c.row, c.col, c.col + static_cast<int>(shape.size()) - 1), shape);
    EXPECT_EQ(attr(c.row, c.col), attrOf(c.fg, c.bg));
    EXPECT_EQ(screen.attribute(), attrOf(7, 0));
  }
}

TEST_F(RaidersTest, ADrawOfExactly08IsNotAbove08) {
  // The constants are singles: a draw of 0.8 as a single (13421773 / 2^24)
  // lies above 0.8 as a double, but is not above 0.8, so the step is -1.
  s.gameClock = 200000;
  nextDrawIs(drawAtLeast(0.8f));
  launchRaider(g, 1);
  EXPECT_EQ(s.raiderColumnStep[1], -1);
}

// Quirk R5.
TEST_F(RaidersTest, MovesWrapAndEscapesCostFuel) {
  struct Case {
    int16_t row, col, rowStep, colStep;
    int16_t newRow, newCol;
    bool escape;
  };
  const Case cases[] = {
      {10, 10, 1, -1, 11, 9, false},  // an ordinary diagonal move
      {5, 75, 0, 1, 5, 1, true},      // off the right edge
      {20, 10, 1, 0, 1, 10, true},    // off the bottom
      {5, 1, 0, -1, 5, 75, true},     // off the left edge
      {1, 10, -1, 0, 20, 10, false},  // off the top: free
      {20, 75, 1, 1, 1, 1, true},     // two edges at once cost once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    setUpGame(g);
    t.speaker.calls.clear();
    s.fuelUsed = 4;
    s.fuelBurn = 0;
    placeRaider(1, c.row, c.col, c.rowStep, c.colStep, 2);
    moveRaider(g, 1);

    EXPECT_EQ(s.raiderRow[1], c.newRow);
    EXPECT_EQ(s.raiderColumn[1], c.newCol);
    EXPECT_EQ(s.fuelUsed, c.escape ? 6 : 4);
    EXPECT_EQ(s.fuelBurn, c.escape ? 11 : 0);
    EXPECT_EQ(span(c.newRow, c.newCol, c.newCol + 2), std::string(pieces::raiderLook(2).shape));
    EXPECT_EQ(attr(c.newRow, c.newCol + 1), attrOf(2, 4));
    EXPECT_EQ(t.speaker.calls, std::vector<std::string>{"tone " + std::to_string(4000 - 100 * c.newRow) + " 0.1"});
    EXPECT_EQ(screen.attribute(), attrOf(7, 0));
  }
}

// Quirk C4.
TEST_F(RaidersTest, OldPlaceIsBlankedFiveWideInTheRaidersColours) {
  // A 3-wide raider also blanks the two cells to its right: here a pod.
  printCodeAt(screen, 8, 23, 15);
  placeRaider(1, 8, 20, 1, 0, 4);
  s.soundOn = 0;
  moveRaider(g, 1);
  EXPECT_EQ(span(8, 20, 24), "     ");
  for (int c = 20; c <= 24; ++c) EXPECT_EQ(attr(8, c), attrOf(13, 2)) << c;
  EXPECT_EQ(span(9, 20, 22), std::string(pieces::raiderLook(4).shape));
  EXPECT_TRUE(t.speaker.calls.empty());
}

// Quirk D8.
TEST_F(RaidersTest, ABlankedFirstCellDestroysTheRaiderWithoutCostAndItIsNotRelaunched) {
  s.raiderSlots = 1;
  s.raiderSlot = 0;
  placeRaider(1, 6, 30, 0, 1, 1);
  printCodeAt(screen, 6, 30, ' ');  // anything that blanks the first cell
  const uint32_t stateBefore = t.random.state();

  raiderStep(g);
  EXPECT_EQ(s.raiderActive[1], 0);
  EXPECT_EQ(s.raiderDestroyed[1], 1);
  EXPECT_EQ(span(6, 30, 34), "     ");
  EXPECT_EQ(s.fuelUsed, 0);
  EXPECT_TRUE(t.speaker.calls.empty());

  // Its later turns are used up: no launch, no draw.
  raiderStep(g);
  raiderStep(g);
  EXPECT_EQ(s.raiderActive[1], 0);
  EXPECT_EQ(t.random.state(), stateBefore);
  EXPECT_EQ(s.raiderSlot, 1);
}

TEST_F(RaidersTest, AShotAtTheCentreScoresAndTheSlotWaitsForTheNextWave) {
  s.raiderSlots = 1;
  s.raiderSlot = 0;
  s.soundOn = 0;
  placeRaider(1, 20, 38, 0, 1, 1);  // centre "O" at column 40, over the ship
  fireShot(g);
  for (int i = 0; i < 3; ++i) advanceShots(g);  // rows 22, 21, then the centre on 20
  EXPECT_EQ(s.score, 250);
  EXPECT_EQ(glyphs(20, 37, 43), "   │   ");

  raiderStep(g);  // its turn: the first cell is blank
  EXPECT_EQ(s.raiderDestroyed[1], 1);
  raiderStep(g);
  EXPECT_EQ(s.raiderActive[1], 0);

  endRaiderWave(g);
  EXPECT_EQ(s.raiderDestroyed[1], 0);
  s.gameClock = 1000;
  t.random.setState(stateForDraws({kColumn41, kRow11, kShape3}));
  raiderStep(g);  // the next wave launches the slot again
  EXPECT_EQ(s.raiderActive[1], 1);
  EXPECT_EQ(span(11, 41, 45), std::string(pieces::raiderLook(3).shape));
}

// Quirk D9.
TEST_F(RaidersTest, WaveEndBlanksEveryUsedSlotUpToTheCurrentCount) {
  placeRaider(1, 5, 10, 0, 1, 1);
  placeRaider(3, 9, 60, 0, 1, 2);
  s.raiderActive[3] = 0;
  s.raiderDestroyed[3] = 1;
  printCodeAt(screen, 9, 62, 216);       // a pod dropped onto slot 3's last place
  placeRaider(4, 15, 30, 0, 1, 3);       // beyond the count at this moment
  printCodeAt(screen, 7, 20, 21);        // slot 2 never held a raider: row 0
  s.raiderSlots = 3;

  endRaiderWave(g);
  EXPECT_EQ(span(5, 10, 14), "     ");
  EXPECT_EQ(span(9, 60, 64), "     ");
  EXPECT_EQ(span(15, 30, 34), std::string(pieces::raiderLook(3).shape));
  EXPECT_EQ(at(7, 20), 21);
  for (int i : {1, 3}) {
    EXPECT_EQ(s.raiderActive[i], 0) << i;
    EXPECT_EQ(s.raiderDestroyed[i], 0) << i;
  }
  EXPECT_EQ(s.raiderActive[4], 1);
  EXPECT_EQ(s.raiderRow[1], 5);  // rows are never reset
}

TEST_F(RaidersTest, AWaveInTheMainLoop) {
  s.gameClock = 4999;
  s.spawnTick = 0;
  s.raiderTick = 0;
  s.raiderPeriod = 0;  // as at program start: a step in every pass until the first launch
  s.soundOn = 0;
  idlePasses(1);  // clock 5000: the wave starts
  ASSERT_EQ(s.raiderWave, 1);

  // Slot 1 launches at column 75, moving right.
  t.random.setState(stateForDraws({kColumn75, kRow11, kShape1}));
  idlePasses(1);
  EXPECT_EQ(s.raiderPeriod, 2);
  EXPECT_EQ(span(11, 75, 79), "<<O>>");
  EXPECT_EQ(attr(11, 77), attrOf(14, 5));

  // Slots 2 and 3 launch on every second pass; slot 1 moves again after
  // 3 slots x 2 passes, escaping over the right edge.
  idlePasses(5);
  EXPECT_EQ(s.raiderActive[2], 1);
  EXPECT_EQ(s.raiderActive[3], 1);
  EXPECT_EQ(s.raiderColumn[1], 75);
  EXPECT_EQ(s.fuelUsed, 0);
  idlePasses(1);
  EXPECT_EQ(s.raiderColumn[1], 1);
  EXPECT_EQ(span(11, 1, 5), "<<O>>");
  // Two cells for the escape and one more from the gauge step of that pass.
  EXPECT_EQ(s.fuelUsed, 3);
  EXPECT_EQ(span(24, 77, 79), "   ");
  EXPECT_EQ(at(24, 76), 220);
}

}  // namespace
}  // namespace gd::test
