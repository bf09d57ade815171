// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <string>
#include <vector>

#include "attackers_fixture.h"
#include "game/ship.h"

namespace gd::test {
namespace {

class SpectreTest : public AttackersTest {
 protected:
  // A pod just dropped: it stands at (row + 1, col) and the spectre is armed.
  void podDroppedAt(int16_t row, int16_t col) {
    s.podRow = row;
    s.podColumn = col;
    printCodeAt(screen, row + 1, col, 15);
    s.spectreActive = 1;
  }
  // Steps until the flight has drawn its last trail cell on row 22.
  void flyToRow22() {
    for (int i = 0; i < 22 - s.podRow; ++i) spectreStep(g);
    ASSERT_EQ(s.spectreRow, 22);
  }
  std::vector<int> trailColumns() const {
    std::vector<int> cols;
    for (int k = 1; k <= s.trailLength; ++k) cols.push_back(s.trailColumn[k]);
    return cols;
  }
};

// Quirks C5, R4.
TEST_F(SpectreTest, TrailRunsFromThePodTowardsTheTargetOneRowPerStep) {
  struct Case {
    int16_t podRow, podCol, ship;
    std::vector<int> columns;  // empty: only the bounds are checked
  };
  const Case cases[] = {
      {10, 30, 30, std::vector<int>(12, 30)},  // slope 0: a vertical line under the pod
      // Slope -77/9: cells far apart, each the nearest column, not the whole part.
      {14, 78, 1, {69, 61, 52, 44, 35, 27, 18, 10}},
      {5, 35, 40, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.podRow) + "," + std::to_string(c.podCol));
    setUpGame(g);
    s.shipColumn = c.ship;
    podDroppedAt(c.podRow, c.podCol);
    screen.setColor(14, 1);  // whatever is in force: the trail has no colour of its own
    flyToRow22();
    ASSERT_EQ(s.trailLength, 22 - c.podRow);
    EXPECT_EQ(s.spectreTarget, c.ship);
    for (int k = 1; k <= s.trailLength; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(s.trailRow[k], c.podRow + k);
      EXPECT_EQ(at(s.trailRow[k], s.trailColumn[k]), 157);
      EXPECT_EQ(attr(s.trailRow[k], s.trailColumn[k]), attrOf(14, 1));
      EXPECT_GE(s.trailColumn[k], std::min(c.podCol, c.ship));
      EXPECT_LE(s.trailColumn[k], std::max(c.podCol, c.ship));
    }
    if (!c.columns.empty()) {
      EXPECT_EQ(trailColumns(), c.columns);
    }
  }
}

// Quirks D10, R3.
TEST_F(SpectreTest, AStrikeOnTheShipCostsSuppliesAndTheTrailIsRestored) {
  podDroppedAt(5, 35);  // slope 5/18: the first trail cell covers the pod
  spectreStep(g);
  EXPECT_EQ(at(6, 35), 157);
  EXPECT_EQ(s.trailChar[1], 15);
  for (int i = 0; i < 16; ++i) spectreStep(g);
  // Something moves onto a trail cell before the strike: the restore puts
  // back what the spectre found there, a blank.
  const int row = s.trailRow[8], col = s.trailColumn[8];
  printCodeAt(screen, row, col, 'X');
  s.fuelUsed = 2;
  s.ammoUsed = 1;

  spectreStep(g);  // row 23: the strike
  EXPECT_EQ(s.spectreRow, 0);
  EXPECT_EQ(s.spectreActive, 0);
  EXPECT_EQ(s.trailLength, 0);
  EXPECT_EQ(s.fuelUsed, 9);
  EXPECT_EQ(s.ammoUsed, 4);
  EXPECT_EQ(s.fuelBurn, 11);
  EXPECT_EQ(s.ammoBurn, 11);
  // Sound: 101 tones falling from 5000 to 3000 Hz.
  ASSERT_EQ(t.speaker.calls.size(), 101u);
  EXPECT_EQ(t.speaker.calls.front(), "tone 5000 0.4");
  EXPECT_EQ(t.speaker.calls.back(), "tone 3000 0.4");
  // Row 23 is blank but for the ship, in 7 on 0.
  EXPECT_EQ(span(23, 1, 39), std::string(39, ' '));
  EXPECT_EQ(at(23, 40), 1);
  EXPECT_EQ(span(23, 41, 80), std::string(40, ' '));
  EXPECT_EQ(attr(23, 40), attrOf(7, 0));
  // The pod is back, the trail and the X are gone.
  EXPECT_EQ(at(6, 35), 15);
  EXPECT_EQ(at(row, col), ' ');
  for (int r = 7; r <= 22; ++r) EXPECT_EQ(span(r, 35, 40), std::string(6, ' ')) << r;
}

TEST_F(SpectreTest, AShipThatMovedAwayIsMissedAndOnlyTheTrailIsRestored) {
  s.soundOn = 1;
  podDroppedAt(8, 50);
  flyToRow22();
  moveShipLeft(g);  // from 40 to 39
  s.fuelBurn = 0;
  t.speaker.calls.clear();

  spectreStep(g);
  EXPECT_TRUE(t.speaker.calls.empty());
  EXPECT_EQ(s.fuelUsed, 0);
  EXPECT_EQ(s.ammoUsed, 0);
  EXPECT_EQ(s.fuelBurn, 0);
  EXPECT_EQ(at(23, 39), 1);
  EXPECT_EQ(at(23, 40), ' ');
  EXPECT_EQ(at(9, 50), 15);
  for (int r = 10; r <= 22; ++r) EXPECT_EQ(span(r, 40, 50), std::string(11, ' ')) << r;
  EXPECT_EQ(s.spectreActive, 0);
}

TEST_F(SpectreTest, SoundOffStrikeIsSilentButOtherwiseTheSame) {
  s.soundOn = 0;
  podDroppedAt(20, 40);  // two trail cells, then the strike
  spectreStep(g);
  spectreStep(g);
  spectreStep(g);
  EXPECT_TRUE(t.speaker.calls.empty());
  EXPECT_EQ(s.fuelUsed, 7);
  EXPECT_EQ(at(23, 40), 1);
  EXPECT_EQ(at(21, 40), 15);
}

}  // namespace
}  // namespace gd::test
