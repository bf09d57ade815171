// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/ship.h"
#include "game/structures.h"
#include "game/cell_drawing.h"
#include "game_fixture.h"

namespace gd::test {
namespace {

class ShipTest : public GameTest {
 protected:
  // Every ship test starts from a drawn game screen with the ship at column 40 on row 23.
  ShipTest() { setUpGame(g); }
  // Puts the ship at a column the way the game would have drawn it.
  void placeShip(int col) {
    // Blanking the old cell first keeps a single ship cell on the row; only shipColumn is updated,
    // not the left or right columns.
    printCodeAt(screen, 23, s.shipColumn, ' ');
    s.shipColumn = static_cast<int16_t>(col);
    printCodeAt(screen, 23, col, 1);
  }
  // A move that forgot to blank its old cell would leave two code-1 cells here.
  int shipCellsOnRow23() const {
    int n = 0;
    for (int c = 1; c <= 80; ++c) n += at(23, c) == 1;
    return n;
  }
};

TEST_F(ShipTest, StepsAndWrapping) {
  struct Case {
    int from;
    bool right;
    int to;
    int vacated;
  };
  // Column 80 going right wraps to 1 and column 1 going left wraps to 80; 79 and 2 reach the edges
  // without wrapping.
  const Case cases[] = {
      {40, true, 41, 40}, {40, false, 39, 40}, {80, true, 1, 80},
      {1, false, 80, 1},  {79, true, 80, 79},  {2, false, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.right ? " right" : " left"));
    placeShip(c.from);
    s.fuelBurn = 0;
    if (c.right) moveShipRight(g);
    else moveShipLeft(g);
    EXPECT_EQ(s.shipColumn, c.to);
    EXPECT_EQ(c.right ? s.shipRightColumn : s.shipLeftColumn, c.to);
    EXPECT_EQ(at(23, c.to), 1);
    EXPECT_EQ(at(23, c.vacated), ' ');
    EXPECT_EQ(shipCellsOnRow23(), 1);
    // Each step adds exactly one to fuelBurn, which is cleared before every case.
    EXPECT_EQ(s.fuelBurn, 1);
  }
}

TEST_F(ShipTest, StepOverwritesWhateverIsThereAndLeavesNoTrace) {
  // After three steps right, the code 219 at column 41 is gone and no cell from 39 to 42 keeps a
  // trace.
  printCodeAt(screen, 23, 41, 219);
  for (int i = 0; i < 3; ++i) moveShipRight(g);
  EXPECT_EQ(glyphs(23, 39, 44), "    ☺ ");
  EXPECT_EQ(s.shipColumn, 43);
}

// Quirk C1.
TEST_F(ShipTest, StepAfterTheFortressDrawsABlinkingShip) {
  drawFortress(g);
  moveShipLeft(g);
  // The fortress leaves attribute 23 behind, so the moved ship is drawn in it.
  EXPECT_EQ(attr(23, 39), attrOf(23, 0));
}

TEST_F(ShipTest, ElevenStepsCostOneFuelCell) {
  const Key left = Key::ch('L'), right = Key::extended(scan::Right);
  // Ten steps bring fuelBurn to 10 without booking a cell; the eleventh books one, clears the burn
  // and blanks column 79.
  for (int i = 0; i < 10; ++i) passWithKey(i % 3 == 0 ? left : right);
  EXPECT_EQ(s.fuelUsed, 0);
  passWithKey(left);
  EXPECT_EQ(s.fuelUsed, 1);
  EXPECT_EQ(s.fuelBurn, 0);
  EXPECT_EQ(at(24, 79), ' ');
  EXPECT_EQ(at(24, 78), 220);
}

}  // namespace
}  // namespace gd::test
