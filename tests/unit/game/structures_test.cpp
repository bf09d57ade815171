// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include "game/cell_drawing.h"
#include "game/structures.h"
#include "game_fixture.h"

namespace gd::test {
namespace {

// Tests the routines that draw pods and fixed structures. Each test sets chosen random draws
// through the fixture (nextDrawIs, secondDrawIs, thirdDrawIs, or a whole random state), calls one
// drawing routine, then checks screen codes, attributes and game state. playfieldCells lists every
// non-blank cell in rows 1 to 22, so a test can prove that nothing was drawn outside the expected
// shape. Most tests also check which attribute the routine leaves in force for whatever prints
// next.
class StructuresTest : public GameTest {
 protected:
  // Every test starts from a freshly set-up game. Tests that loop over cases call setUpGame again
  // where a case needs a clean screen.
  StructuresTest() { setUpGame(g); }

  // Every playfield cell that is not blank, as "row,col:code".
  std::vector<std::string> playfieldCells() const {
    std::vector<std::string> out;
    // Only rows 1 to 22 and columns 1 to 80 are scanned, so anything on row 23, such as the ship,
    // never counts as a playfield cell.
    for (int r = 1; r <= 22; ++r)
      for (int c = 1; c <= 80; ++c)
        if (at(r, c) != ' ') out.push_back(cellText(r, c, at(r, c)));
    return out;
  }
  // The loop above emits cells in row-major order, so every expected list must be built in that
  // same order.
  static std::string cellText(int r, int c, int code) {
    return std::to_string(r) + "," + std::to_string(c) + ":" + std::to_string(code);
  }
};

// ---- pods ---------------------------------------------------------------

struct PodKindCase {
  uint32_t draw;  // kind roll = draw / 2^24
  int code;
  int colour;
};

TEST_F(StructuresTest, PodKindAtRollBoundaries) {
  // Each band edge is tested from both sides: drawAtLeast(x) is the lowest draw reaching roll x,
  // and one less stays in the band below. This gives bands 0 to 0.2, 0.2 to 0.4, 0.4 to 0.9 and
  // 0.9 to 1. The last case, 0xFFFFFF, is the largest roll below 1.
  const PodKindCase cases[] = {
      {0, 21, 22},
      {drawAtLeast(0.2f) - 1, 21, 22},
      {drawAtLeast(0.2f), 206, 29},
      {drawAtLeast(0.4f) - 1, 206, 29},
      {drawAtLeast(0.4f), 15, 20},
      {drawAtLeast(0.9f) - 1, 15, 20},
      {drawAtLeast(0.9f), 216, 26},
      {0xFFFFFF, 216, 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draw);
    // Only the first draw is forced, and cases run without a new game, so earlier pods stay on
    // screen.
    nextDrawIs(c.draw);
    dropPod(g);
    EXPECT_EQ(s.podChar, c.code);
    // The pod is printed one row below podRow, which is why the row is podRow + 1.
    EXPECT_EQ(at(s.podRow + 1, s.podColumn), c.code);
    EXPECT_EQ(attr(s.podRow + 1, s.podColumn), attrOf(c.colour, 0));
  }
}

TEST_F(StructuresTest, PodRowAndColumnFromTheirRollsWithLimits) {
  struct Case {
    int which;  // 2 = row roll, 3 = column roll
    float roll;
    int expected;
  };
  // The cases fit a row that rounds roll * 20 + 1 to the nearest integer (0.025 gives 1.5, which
  // becomes 2). The column instead takes the whole part of roll * 80 + 1. Both results are then
  // clamped, the row to at most 20 and the column to 2 through 78.
  const Case cases[] = {
      {2, 0.0f, 1},     {2, 0.0249f, 1},  {2, 0.025f, 2}, {2, 0.5f, 11},
      {2, 0.975f, 20},  {2, 0.999f, 20},  // 21 limited to 20
      {3, 0.0f, 2},     {3, 0.0124f, 2},  // column 1 limited to 2
      {3, 0.51f, 41},   // whole part of 41.8, not the nearest integer
      {3, 0.975f, 78},  {3, 0.999f, 78},  // 79 and 80 limited to 78
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.which) + " " + std::to_string(c.roll));
    // Only the draw for the coordinate under test is forced. The other one is whatever the fixture
    // supplies, which is why only one field is compared.
    if (c.which == 2) secondDrawIs(drawAtLeast(c.roll));
    else thirdDrawIs(drawAtLeast(c.roll));
    dropPod(g);
    EXPECT_EQ(c.which == 2 ? s.podRow : s.podColumn, c.expected);
  }
}

// Quirk D1.
TEST_F(StructuresTest, PodFlashBlanksItsFourNeighboursOnly) {
  // Find where a drop from this state lands, then fill that neighbourhood
  // with older pods and drop again from the same state.
  t.random.setState(12345);
  dropPod(g);
  const int pr = s.podRow + 1, pc = s.podColumn;
  // setUpGame clears the screen but not the random state, so the state is set again to reproduce
  // the same drop.
  setUpGame(g);
  for (int r = pr - 1; r <= pr + 1; ++r)
    for (int c = pc - 1; c <= pc + 1; ++c) printCodeAt(screen, r, c, 15);
  t.random.setState(12345);
  dropPod(g);

  // Without this, a drop landing elsewhere would make the neighbour checks below test unrelated
  // cells.
  ASSERT_EQ(s.podRow + 1, pr);
  EXPECT_EQ(at(pr, pc), s.podChar);
  for (auto [r, c] : {std::pair{pr - 1, pc}, {pr, pc - 1}, {pr + 1, pc}, {pr, pc + 1}}) {
    EXPECT_EQ(at(r, c), ' ') << r << "," << c;
    EXPECT_EQ(attr(r, c), attrOf(7, 0));
  }
  // The diagonal neighbours keep the older pods, so the flash reaches only the four orthogonal
  // cells.
  for (auto [r, c] : {std::pair{pr - 1, pc - 1}, {pr - 1, pc + 1}, {pr + 1, pc - 1}, {pr + 1, pc + 1}})
    EXPECT_EQ(at(r, c), 15) << r << "," << c;
  EXPECT_EQ(screen.attribute(), attrOf(7, 0));
}

TEST_F(StructuresTest, PodSoundOnlyWithSoundOn) {
  dropPod(g);
  // With sound on, one drop plays three tones rising in steps of 6.
  EXPECT_EQ(t.speaker.calls, (std::vector<std::string>{"tone 38 1", "tone 44 1", "tone 50 1"}));
  t.speaker.calls.clear();
  s.soundOn = 0;
  dropPod(g);
  EXPECT_TRUE(t.speaker.calls.empty());
}

// Quirk R9.
TEST_F(StructuresTest, EveryThirdDropForcesAFuelCellAcrossGames) {
  std::vector<int> burns;
  for (int i = 0; i < 7; ++i) {
    // The burn is cleared before each drop, so each entry shows only what that drop forced.
    // Entries 2 and 5 are the third and sixth drops.
    s.fuelBurn = 0;
    if (i == 2) setUpGame(g);  // a new game does not restart the count
    dropPod(g);
    burns.push_back(s.fuelBurn);
  }
  EXPECT_EQ(burns, (std::vector<int>{0, 0, 11, 0, 0, 11, 0}));
}

TEST_F(StructuresTest, SixthDropStartsTheSpectreOnlyAbovePodRow15) {
  struct Case {
    float rowRoll;
    int16_t spectre;
  };
  // Row roll 0.65 gives podRow 14; 0.7 gives 15.
  for (const Case c : {Case{0.65f, 1}, Case{0.7f, 0}}) {
    SCOPED_TRACE(c.rowRoll);
    s.spectreActive = 0;
    // A count of 5 makes this drop the sixth. In both cases the count goes back to 0, whether the
    // spectre starts or not.
    s.podSpectreCount = 5;
    secondDrawIs(drawAtLeast(c.rowRoll));
    dropPod(g);
    EXPECT_EQ(s.spectreActive, c.spectre);
    EXPECT_EQ(s.podSpectreCount, 0);
  }
  // Drops one to five leave it alone.
  s.spectreActive = 0;
  s.podSpectreCount = 0;
  // Roll 0 puts the pod on row 1, far above row 15, so only the count keeps the spectre off here.
  secondDrawIs(0);
  dropPod(g);
  EXPECT_EQ(s.spectreActive, 0);
  EXPECT_EQ(s.podSpectreCount, 1);
}

// ---- structures -----------------------------------------------------------

// Quirk D3.
TEST_F(StructuresTest, FunnelCells) {
  std::vector<std::string> expected;
  // Gives the column range of the horizontal bar on each row. The default {1, 0} is an empty
  // range, so other rows get no bar.
  auto bar = [](int r) -> std::pair<int, int> {
    switch (r) {
      case 3: return {8, 72};
      case 9: return {20, 60};
      case 13: return {28, 52};
      case 19: return {40, 40};
      default: return {1, 0};
    }
  };
  for (int r = 1; r <= 22; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // The left diagonal is at column 2r - 1 and the right at 81 - 2r. They cross after row 20,
      // so on rows 21 and 22 the "\" stands right of the "/", as the spans below confirm.
      if (c == 2 * r - 1) expected.push_back(cellText(r, c, 92));
      else if (c == 81 - 2 * r) expected.push_back(cellText(r, c, 47));
      else if (c >= bar(r).first && c <= bar(r).second) expected.push_back(cellText(r, c, 196));
    }
  }
  drawFunnel(g);
  EXPECT_EQ(playfieldCells(), expected);
  EXPECT_EQ(attr(1, 1), attrOf(2, 0));
  EXPECT_EQ(attr(3, 8), attrOf(2, 0));
  EXPECT_EQ(span(21, 39, 41), "/ \\");
  EXPECT_EQ(span(22, 37, 43), "/     \\");
  EXPECT_EQ(screen.attribute(), attrOf(7, 0));
}

TEST_F(StructuresTest, ArchCellsAndBlinkingRows) {
  std::vector<std::string> expected;
  for (int r = 1; r <= 22; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // The "/" at 45 - 2r and the "\" at 36 + 2r start close together on rows 1 and 2, then
      // spread out to columns 1 and 80 on row 22.
      if (c == 45 - 2 * r) expected.push_back(cellText(r, c, 47));
      else if (c == 36 + 2 * r) expected.push_back(cellText(r, c, 92));
    }
  }
  drawArch(g);
  EXPECT_EQ(playfieldCells(), expected);
  EXPECT_EQ(span(2, 40, 41), "\\/");
  EXPECT_EQ(span(1, 38, 43), "\\    /");
  for (int r = 1; r <= 22; ++r) {
    // Every third row from 3 to 21 is drawn with attribute 19; the other rows use 13.
    const bool blinking = r == 21 || r == 18 || r == 15 || r == 12 || r == 9 || r == 6 || r == 3;
    EXPECT_EQ(attr(r, 45 - 2 * r), blinking ? attrOf(19, 0) : attrOf(13, 0)) << r;
    EXPECT_EQ(attr(r, 36 + 2 * r), attr(r, 45 - 2 * r)) << r;
  }
  EXPECT_EQ(screen.attribute(), attrOf(7, 0));
}

// Quirk D2.
TEST_F(StructuresTest, FortressOnTheDiagonal) {
  struct Case {
    float roll;
    int row, col;
  };
  // One forced draw decides both row and column, so the case table pins the fortress's whole
  // position for each roll.
  for (const Case c : {Case{0.0f, 3, 7}, Case{0.5f, 13, 41}, Case{0.95f, 16, 72}}) {
    SCOPED_TRACE(c.roll);
    setUpGame(g);
    nextDrawIs(drawAtLeast(c.roll));
    drawFortress(g);
    EXPECT_EQ(s.fortressRow, c.row);
    EXPECT_EQ(s.fortressColumn, c.col);

    const int r = c.row, x = c.col;
    // The box spans x-5 to x+5 and r-2 to r+4, 11 by 7 cells, so the 77-cell count leaves no blank
    // cell inside it.
    EXPECT_EQ(glyphs(r - 2, x - 5, x + 5), "═══════════");
    EXPECT_EQ(glyphs(r - 1, x - 5, x + 5), "║▒▒▒▒▒▒▒▒▒║");
    EXPECT_EQ(glyphs(r, x - 5, x + 5), "║╦╦╦╦Θ╦╦╦╦║");
    EXPECT_EQ(glyphs(r + 1, x - 5, x + 5), "║─────────║");
    EXPECT_EQ(glyphs(r + 2, x - 5, x + 5), "║¥¥¥¥¥¥¥¥¥║");
    EXPECT_EQ(glyphs(r + 3, x - 5, x + 5), "║ΩΩΩΩΩΩΩΩΩ║");
    EXPECT_EQ(glyphs(r + 4, x - 5, x + 5), "═══════════");
    EXPECT_EQ(playfieldCells().size(), 77u);  // nothing outside the 11 by 7 box

    EXPECT_EQ(attr(r, x), attrOf(27, 0));
    EXPECT_EQ(attr(r + 2, x - 4), attrOf(23, 0));
    EXPECT_EQ(attr(r + 2, x + 4), attrOf(23, 0));
    EXPECT_EQ(attr(r + 3, x), attrOf(10, 0));
    EXPECT_EQ(attr(r - 2, x - 5), attrOf(10, 0));
    EXPECT_EQ(attr(r - 1, x + 4), attrOf(10, 0));
    // Left blinking on purpose: the next ship step is drawn blinking.
    EXPECT_EQ(screen.attribute(), attrOf(23, 0));
  }
}

TEST_F(StructuresTest, LargeCraftCells) {
  struct Case {
    float roll;
    int row, col;
  };
  // Roll 0 puts the craft's top-left cell in the corner (1,1); 0.99 puts it at (17,60).
  for (const Case c : {Case{0.0f, 1, 1}, Case{0.99f, 17, 60}}) {
    SCOPED_TRACE(c.roll);
    setUpGame(g);
    nextDrawIs(drawAtLeast(c.roll));
    drawLargeCraft(g);
    EXPECT_EQ(s.craftRow, c.row);
    EXPECT_EQ(s.craftColumn, c.col);

    const int r = c.row, x = c.col;
    // Each row is two cells shorter and starts one column further right, so the widths 12, 10, 8,
    // 6, 4, 2 sum to the 42 cells counted below.
    EXPECT_EQ(glyphs(r, x, x + 11), "\\■■■■■■■■■■/");
    EXPECT_EQ(glyphs(r + 1, x + 1, x + 10), "\\/°°ΦΦ°°\\/");
    EXPECT_EQ(glyphs(r + 2, x + 2, x + 9), "\\──────/");
    EXPECT_EQ(glyphs(r + 3, x + 3, x + 8), "\\∩∩∩∩/");
    EXPECT_EQ(span(r + 4, x + 4, x + 7), "\\></");
    EXPECT_EQ(span(r + 5, x + 5, x + 6), "\\/");
    EXPECT_EQ(playfieldCells().size(), 12u + 10 + 8 + 6 + 4 + 2);

    EXPECT_EQ(attr(r, x), attrOf(14, 0));
    EXPECT_EQ(attr(r + 5, x + 6), attrOf(14, 0));
    EXPECT_EQ(attr(r, x + 1), attrOf(28, 0));
    EXPECT_EQ(attr(r + 1, x + 2), attrOf(9, 0));
    EXPECT_EQ(attr(r + 1, x + 5), attrOf(20, 0));
    EXPECT_EQ(attr(r + 1, x + 6), attrOf(20, 0));
    EXPECT_EQ(attr(r + 1, x + 9), attrOf(9, 0));
    EXPECT_EQ(attr(r + 2, x + 3), attrOf(2, 0));
    EXPECT_EQ(attr(r + 3, x + 4), attrOf(13, 0));
    EXPECT_EQ(attr(r + 4, x + 5), attrOf(3, 0));
    EXPECT_EQ(screen.attribute(), attrOf(7, 0));
  }
}

TEST_F(StructuresTest, MidFieldLine) {
  drawMidFieldLine(g);
  // Row 13 is filled across all 80 columns. The 80-cell count confirms that nothing else was
  // drawn.
  EXPECT_EQ(span(13, 1, 80), codes(80, 196));
  EXPECT_EQ(attr(13, 80), attrOf(13, 0));
  EXPECT_EQ(playfieldCells().size(), 80u);
  EXPECT_EQ(screen.attribute(), attrOf(7, 0));
}

}  // namespace
}  // namespace gd::test
