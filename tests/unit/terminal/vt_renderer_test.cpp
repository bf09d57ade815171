// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's bytes, fed to libvterm, must show exactly the core's cells:
// glyph, colours and blink, after every frame of random changes.
#include "frontends/terminal/vt_renderer.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "unit/terminal/vterm_view.h"

namespace gd::term {
namespace {

using test::VtermView;
using Cells = TextScreen::Cells;
constexpr int kRows = TextScreen::kRows;
constexpr int kCols = TextScreen::kCols;

// The PC's sixteen text colours and the ANSI colour that stands for each,
// written out here independently of the code under test.
constexpr uint32_t kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

bool colourIs(const VtermView::Colour& c, int pc, ColorMode mode) {
  if (c.isDefault) return false;
  if (mode == ColorMode::Ansi16) return c.indexed && c.index == kAnsi[pc];
  return !c.indexed && c.rgb == kPcRgb[pc];
}

bool hasInk(uint8_t ch) { return ch != 0 && ch != 32 && ch != 255; }

// Every cell of `cells` as the terminal shows it, starting at (top+1, left+1).
// Returns a description of the first few differences (empty when none).
std::string differences(const VtermView& vt, const Cells& cells, bool blinkOn, ColorMode mode,
                        int top = 0, int left = 0) {
  std::string out;
  int count = 0;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = cells[(r - 1) * kCols + c - 1];
      const VtermView::Shown s = vt.at(top + r, left + c);
      const int bg = (cell.attr >> 4) & 7;
      const bool blinkOff = (cell.attr & 0x80) != 0 && !blinkOn;
      const int fg = blinkOff ? bg : cell.attr & 15;
      const char32_t glyph = cell.ch == 0 ? U' ' : cp437::toUnicode(cell.ch);
      std::string what;
      if (s.ch != glyph) what += " glyph";
      if (s.width != 1) what += " width";
      if (!colourIs(s.bg, bg, mode)) what += " background";
      if (hasInk(cell.ch) && !colourIs(s.fg, fg, mode)) what += " foreground";
      if (!what.empty() && ++count <= 5) {
        out += "(" + std::to_string(r) + "," + std::to_string(c) + ") code " +
               std::to_string(cell.ch) + " attr " + std::to_string(cell.attr) + ":" + what + "\n";
      }
    }
  }
  if (count > 5) out += std::to_string(count) + " cells differ\n";
  return out;
}

Cells blankScreen() {
  Cells cells;
  cells.fill(Cell{32, 0x07});
  for (int c = 0; c < kCols; ++c) cells[(kRows - 1) * kCols + c] = Cell{0, 0x07};
  return cells;
}

void put(Cells& cells, int row, int col, uint8_t ch, uint8_t attr = 0x07) {
  cells[(row - 1) * kCols + col - 1] = Cell{ch, attr};
}

void putText(Cells& cells, int row, int col, const std::string& text, uint8_t attr = 0x07) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    put(cells, row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
  }
}

// A game screen: status lines, gauges, a few pods, the ship on row 23.
Cells gameScreen() {
  Cells cells = blankScreen();
  putText(cells, 24, 1, "SCORE =  1230");
  putText(cells, 24, 39, "FUEL -");
  for (int c = 45; c <= 79; ++c) put(cells, 24, c, 220);
  putText(cells, 25, 39, "AMMO -");
  for (int c = 45; c <= 79; ++c) put(cells, 25, c, 179);
  put(cells, 5, 10, 15, 0x0E);
  put(cells, 8, 50, 206, 0x0C);
  put(cells, 12, 69, 21, 0x0B);
  put(cells, 23, 40, 1);
  return cells;
}

std::string render(VtRenderer& r, const Cells& cells, bool blinkOn = true, CursorView cursor = {}) {
  std::string out;
  r.frame(cells, blinkOn, cursor, out);
  return out;
}

class RendererModes : public ::testing::TestWithParam<ColorMode> {};

TEST_P(RendererModes, EveryCodeShowsItsGlyphAndColours) {
  const ColorMode mode = GetParam();
  Cells cells;
  for (int i = 0; i < kRows * kCols; ++i) {
    cells[i] = Cell{static_cast<uint8_t>(i % 256), static_cast<uint8_t>((i * 37) % 256)};
  }
  VtRenderer r(mode);
  VtermView vt(kRows, kCols);
  vt.feed(render(r, cells, true));
  EXPECT_EQ(differences(vt, cells, true, mode), "");
  vt.feed(render(r, cells, false));
  EXPECT_EQ(differences(vt, cells, false, mode), "");
}

// A name read from the best-ten file may hold ESC and other control bytes:
// they show as glyphs and cannot move the cursor or change a colour.
TEST_P(RendererModes, ControlBytesInContentShowAsGlyphs) {
  const ColorMode mode = GetParam();
  Cells cells = gameScreen();
  putText(cells, 3, 20, "\x1b[2J\x1b[H\x1b[31mNAME\x07\x08\x0d\x0a\x1b]0;x\x07\x9b" "5A", 0x0F);
  VtRenderer r(mode);
  VtermView vt(kRows, kCols);
  vt.feed(render(r, cells, true, CursorView{CursorShape::Underline, 3, 60}));
  EXPECT_EQ(differences(vt, cells, true, mode), "");
  EXPECT_EQ(vt.at(3, 20).ch, U'←');
  EXPECT_EQ(vt.cursorRow(), 3);
  EXPECT_EQ(vt.cursorCol(), 60);
}

struct RandomCase {
  ColorMode mode;
  bool sync;
  int top;
  int left;
};

class RendererRandom : public ::testing::TestWithParam<RandomCase> {};

// Random screens and random sequences of changes (cells, scrolls, clears,
// blink phases, the cursor): after every frame libvterm shows the screen.
TEST_P(RendererRandom, TerminalShowsTheScreenAfterEveryFrame) {
  const RandomCase rc = GetParam();
  std::mt19937 rng(1234u + static_cast<unsigned>(rc.top * 7 + rc.left) + (rc.sync ? 1u : 0u));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  VtRenderer r(rc.mode);
  r.setSyncOutput(rc.sync);
  r.setOrigin(rc.top, rc.left, kCols + rc.left * 2);
  VtermView vt(kRows + rc.top * 2, kCols + rc.left * 2);
  Cells cells = gameScreen();
  for (int frame = 0; frame < 300; ++frame) {
    const int kind = pick(0, 19);
    if (kind == 0) {
      // A scroll of rows 1..24, as the screen does.
      for (int i = 0; i < (kRows - 2) * kCols; ++i) cells[i] = cells[i + kCols];
      for (int c = 0; c < kCols; ++c) cells[(kRows - 2) * kCols + c] = Cell{32, static_cast<uint8_t>(pick(0, 255))};
    } else if (kind == 1) {
      cells.fill(Cell{32, static_cast<uint8_t>(pick(0, 127))});  // a clear in some colours
    } else {
      const int n = pick(1, kind < 4 ? 200 : 6);
      for (int i = 0; i < n; ++i) {
        put(cells, pick(1, kRows), pick(1, kCols), static_cast<uint8_t>(pick(0, 255)),
            static_cast<uint8_t>(pick(0, 255)));
      }
    }
    const bool blinkOn = pick(0, 3) != 0;
    CursorView cursor;
    if (pick(0, 2) == 0) {
      cursor = CursorView{pick(0, 1) ? CursorShape::Underline : CursorShape::Block, pick(1, kRows),
                          pick(1, kCols)};
    }
    const std::string bytes = render(r, cells, blinkOn, cursor);
    vt.feed(bytes);
    const std::string diff = differences(vt, cells, blinkOn, rc.mode, rc.top, rc.left);
    ASSERT_EQ(diff, "") << "after frame " << frame;
    ASSERT_EQ(vt.cursorVisible(), cursor.shape != CursorShape::Hidden) << "after frame " << frame;
    if (cursor.shape != CursorShape::Hidden) {
      ASSERT_EQ(vt.cursorRow(), rc.top + cursor.row) << "after frame " << frame;
      ASSERT_EQ(vt.cursorCol(), rc.left + cursor.col) << "after frame " << frame;
      ASSERT_EQ(vt.cursorShape(), cursor.shape == CursorShape::Block ? VTERM_PROP_CURSORSHAPE_BLOCK
                                                                     : VTERM_PROP_CURSORSHAPE_UNDERLINE);
    }
    // The same frame again costs nothing.
    ASSERT_EQ(render(r, cells, blinkOn, cursor), "") << "after frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RendererModes, ::testing::Values(ColorMode::Ansi16, ColorMode::TrueColor));
INSTANTIATE_TEST_SUITE_P(Cases, RendererRandom,
                         ::testing::Values(RandomCase{ColorMode::Ansi16, false, 0, 0},
                                           RandomCase{ColorMode::TrueColor, true, 0, 0},
                                           RandomCase{ColorMode::Ansi16, true, 3, 7},
                                           RandomCase{ColorMode::TrueColor, false, 1, 1}));

TEST(Renderer, ShipStepAndUnchangedFramesAreSmall) {
  for (ColorMode mode : {ColorMode::Ansi16, ColorMode::TrueColor}) {
    VtRenderer r(mode);
    r.setSyncOutput(true);
    Cells cells = gameScreen();
    render(r, cells);
    EXPECT_EQ(render(r, cells), "");
    // The previous frame was a grey gauge cell, as in play.
    put(cells, 24, 79, 32);
    render(r, cells);
    put(cells, 23, 40, 32);
    put(cells, 23, 41, 1);
    const std::string right = render(r, cells);
    EXPECT_LE(right.size(), 30u) << (mode == ColorMode::Ansi16 ? "16 colours" : "24-bit");
    put(cells, 23, 41, 32);
    put(cells, 23, 40, 1);
    EXPECT_LE(render(r, cells).size(), 30u);
    // Even after a pod in another colour set the pen.
    put(cells, 9, 9, 216, 0x0D);
    render(r, cells);
    put(cells, 23, 40, 32);
    put(cells, 23, 39, 1);
    const std::size_t limit = mode == ColorMode::Ansi16 ? 30u : 31u;
    EXPECT_LE(render(r, cells).size(), limit);
  }
}

TEST(Renderer, SynchronizedOutputWrapsOnlyLargeFramesAndOnlyWhenOn) {
  Cells cells = gameScreen();
  for (bool on : {false, true}) {
    VtRenderer r;
    r.setSyncOutput(on);
    const std::string full = render(r, cells);
    EXPECT_EQ(full.rfind("\x1b[?2026h", 0) == 0, on);
    EXPECT_EQ(full.size() >= 8 && full.substr(full.size() - 8) == "\x1b[?2026l", on);
    put(cells, 1, 1, 'x');
    EXPECT_EQ(render(r, cells).find("2026"), std::string::npos);
  }
  // Cells that only change their blink phase do not count: a phase shown a
  // refresh early in some cells looks the same as a whole one.
  for (int row = 2; row <= 21; row += 3) putText(cells, row, 10, "PLEASE STAND BY ", 0x8F);
  VtRenderer r;
  r.setSyncOutput(true);
  render(r, cells, true);
  const std::string phase = render(r, cells, false);
  EXPECT_GE(phase.size(), VtRenderer::kSyncThreshold);
  EXPECT_EQ(phase.find("2026"), std::string::npos);
  put(cells, 23, 41, 1);  // with a small change of the game's
  const std::string step = render(r, cells, true);
  EXPECT_GE(step.size(), VtRenderer::kSyncThreshold);
  EXPECT_EQ(step.find("2026"), std::string::npos);
  for (int row = 3; row <= 21; row += 3) putText(cells, row, 30, std::string(40, 'W'), 0x1E);
  EXPECT_EQ(render(r, cells, false).rfind("\x1b[?2026h", 0), 0u);
}

TEST(Renderer, BlinkTogglesOnlyBlinkingCells) {
  Cells cells = gameScreen();
  putText(cells, 25, 30, "PLEASE STAND BY ", 0x8F);
  VtRenderer r;
  VtermView vt(kRows, kCols);
  vt.feed(render(r, cells, true));
  for (bool phase : {false, true, false}) {
    const std::string bytes = render(r, cells, phase);
    EXPECT_FALSE(bytes.empty());
    EXPECT_LT(bytes.size(), 60u);
    vt.feed(bytes);
    EXPECT_EQ(differences(vt, cells, phase, ColorMode::Ansi16), "");
  }
  // Nothing blinks: a change of phase costs nothing.
  Cells still = gameScreen();
  VtRenderer r2;
  render(r2, still, true);
  EXPECT_EQ(render(r2, still, false), "");
}

// What a frame costs where the screen changes most: a first frame clears in
// black and writes only what is not blank; a screen that is mostly cleared
// is cleared, not rewritten cell by cell; the blink of scattered cells in
// several colours moves and colours by the fewest bytes.
TEST(Renderer, BigChangesClearAndBlinkChangesAreCheap) {
  for (ColorMode mode : {ColorMode::Ansi16, ColorMode::TrueColor}) {
    const char* name = mode == ColorMode::Ansi16 ? "16 colours" : "24-bit";
    VtRenderer r(mode);
    VtermView vt(kRows, kCols);
    Cells cells = gameScreen();
    const std::string first = render(r, cells);
    vt.feed(first);
    EXPECT_EQ(differences(vt, cells, true, mode), "") << name;
    EXPECT_LE(first.size(), 400u) << name;
    for (int row = 1; row <= 20; ++row) putText(cells, row, 1, std::string(80, 'W'), 0x1E);
    vt.feed(render(r, cells));
    cells = blankScreen();
    putText(cells, 12, 30, "Good Luck");
    const std::string cleared = render(r, cells);
    vt.feed(cleared);
    EXPECT_EQ(differences(vt, cells, true, mode), "") << name;
    EXPECT_LE(cleared.size(), 64u) << name;
    const int pods[][3] = {{3, 5, 0x84},   {3, 29, 0x84},  {5, 43, 0x84}, {7, 4, 0x8D},
                           {8, 50, 0x8A},  {10, 32, 0x84}, {10, 36, 0x84}, {13, 62, 0x86},
                           {14, 30, 0x84}, {16, 35, 0x84}, {16, 77, 0x8D}, {21, 11, 0x84}};
    for (const auto& p : pods) put(cells, p[0], p[1], 15, static_cast<uint8_t>(p[2]));
    vt.feed(render(r, cells, true));
    std::size_t bytes = 0;
    for (bool phase : {false, true, false, true}) {
      const std::string change = render(r, cells, phase);
      vt.feed(change);
      EXPECT_EQ(differences(vt, cells, phase, mode), "") << name;
      bytes += change.size();
    }
    const std::size_t limit = mode == ColorMode::Ansi16 ? 4 * 128u : 4 * 160u;
    EXPECT_LE(bytes, limit) << name;
  }
}

// The cursor stands right of the cell drawn last; one cell changes. Each row
// names the motion that must win (shortest, and right on the terminal).
struct MotionCase {
  const char* name;
  int top, left;             // where the screen starts on the terminal
  int fromRow, fromCol;      // the cell drawn last
  int toRow, toCol;          // the cell that changes
  const char* motion;
};

void PrintTo(const MotionCase& mc, std::ostream* os) { *os << mc.name; }

class RendererMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(RendererMotion, TakesTheShortestMoveAndLandsOnTheCell) {
  const MotionCase mc = GetParam();
  VtRenderer r;
  r.setOrigin(mc.top, mc.left, kCols + mc.left * 2);
  VtermView vt(kRows + mc.top * 2, kCols + mc.left * 2);
  Cells cells = blankScreen();
  putText(cells, 11, 21, "abc");
  vt.feed(render(r, cells));
  put(cells, mc.fromRow, mc.fromCol, 'o');
  vt.feed(render(r, cells));
  put(cells, mc.toRow, mc.toCol, 'x');
  const std::string bytes = render(r, cells);
  vt.feed(bytes);
  EXPECT_EQ(differences(vt, cells, true, ColorMode::Ansi16, mc.top, mc.left), "");
  EXPECT_EQ(bytes, std::string(mc.motion) + "x");
}

INSTANTIATE_TEST_SUITE_P(
    Moves, RendererMotion,
    ::testing::Values(MotionCase{"ReverseIndexUpOne", 0, 0, 10, 20, 9, 20, "\x1bM\b"},
                      MotionCase{"NextLine", 0, 0, 5, 40, 10, 1, "\x1b[5E"},
                      MotionCase{"PreviousLine", 0, 0, 20, 40, 12, 1, "\x1b[8F"},
                      MotionCase{"AbsoluteRow", 0, 0, 15, 40, 3, 40, "\x1b[3d\b"},
                      MotionCase{"AbsoluteRowBelowAnOrigin", 3, 7, 15, 40, 3, 40, "\x1b[6d\b"},
                      MotionCase{"RewriteAfterALineFeed", 0, 0, 10, 20, 11, 23, "\nab"},
                      MotionCase{"RewriteBesideAnOrigin", 2, 3, 10, 20, 11, 24, "\nabc"},
                      MotionCase{"TopRowLeavesItsNumberOut", 0, 0, 20, 4, 1, 40, "\x1b[;40H"},
                      MotionCase{"PastTheLastColumnOnlyAbsolute", 0, 0, 10, 80, 9, 80, "\x1b[9;80H"},
                      MotionCase{"TabsThenBackspace", 0, 0, 10, 20, 10, 32, "\t\t\b"},
                      MotionCase{"TabsAfterACarriageReturn", 0, 0, 10, 60, 11, 17, "\r\n\t\t"},
                      MotionCase{"TabsBesideAnOrigin", 2, 3, 10, 20, 10, 30, "\t\t"},
                      MotionCase{"NoTabToAStopPastTheScreen", 0, 7, 10, 74, 10, 80, "\x1b[5C"},
                      MotionCase{"RewriteAfterACarriageReturn", 0, 0, 10, 60, 11, 3, "\r\n  "}),
    [](const ::testing::TestParamInfo<MotionCase>& c) { return std::string(c.param.name); });

// Whatever tab stops the terminal had (none, every 4 columns, a few odd
// ones), the picture is exact once moves by tab are used, and the terminal
// is left with a stop every 8 columns.
TEST(Renderer, TabStopsSetOtherwiseAreMadeStandard) {
  std::string everyFour = "\x1b[3g\r";
  for (int c = 5; c < kCols; c += 4) everyFour += "\x1b[" + std::to_string(c) + "G\x1bH";
  const struct {
    std::string stops;
    int top, left;
  } cases[] = {{"\x1b[3g", 0, 0},
               {everyFour, 0, 0},
               {"\x1b[3g\r\x1b[5G\x1bH\x1b[13G\x1bH\x1b[30G\x1bH\x1b[70G\x1bH", 1, 3}};
  // Each cell changes alone; most are reached by tabs from the one before.
  const int changes[][2] = {{10, 20}, {10, 32}, {11, 17}, {11, 42}, {14, 57}, {15, 9}, {15, 66}};
  for (const auto& tc : cases) {
    VtRenderer r;
    r.setOrigin(tc.top, tc.left, kCols + tc.left * 2);
    VtermView vt(kRows + tc.top * 2, kCols + tc.left * 2);
    vt.feed(tc.stops);
    Cells cells = gameScreen();
    vt.feed(render(r, cells));
    for (const auto& at : changes) {
      put(cells, at[0], at[1], 'x', 0x0E);
      vt.feed(render(r, cells));
      EXPECT_EQ(differences(vt, cells, true, ColorMode::Ansi16, tc.top, tc.left), "")
          << "after (" << at[0] << "," << at[1] << ") with stops " << ::testing::PrintToString(tc.stops);
    }
    vt.feed("\r\t\t\t");
    EXPECT_EQ(vt.cursorCol(), 25) << ::testing::PrintToString(tc.stops);
  }
}

TEST(Renderer, InvalidateRepaintsEverything) {
  Cells cells = gameScreen();
  VtRenderer r;
  VtermView vt(kRows, kCols);
  vt.feed(render(r, cells));
  vt.feed("\x1b[0m\x1b[2J garbage");  // someone else drew on the terminal
  r.invalidate();
  vt.feed(render(r, cells));
  EXPECT_EQ(differences(vt, cells, true, ColorMode::Ansi16), "");
}

TEST(Renderer, FinalScreenIsPlainTextWithColoursWhereNeeded) {
  Cells cells = blankScreen();
  putText(cells, 2, 5, "*Break*");
  putText(cells, 3, 1, "Red on green", 0x24);
  put(cells, 4, 78, 1, 0x8E);  // blinking: shown steady
  for (ColorMode mode : {ColorMode::Ansi16, ColorMode::TrueColor}) {
    std::string out;
    writeFinalScreen(
        cells.data(), 5, mode,
        [](void* ctx, const char* data, std::size_t n) { static_cast<std::string*>(ctx)->append(data, n); },
        &out);
    VtermView vt(30, 100);
    vt.feed(out);
    EXPECT_EQ(vt.rowText(2).substr(0, 12), "    *Break* ");
    EXPECT_TRUE(vt.at(2, 5).fg.isDefault);  // 7 on 0 is the terminal's own colours
    EXPECT_TRUE(colourIs(vt.at(3, 1).fg, 4, mode));
    EXPECT_TRUE(colourIs(vt.at(3, 1).bg, 2, mode));
    EXPECT_TRUE(vt.at(3, 13).bg.isDefault);  // trailing blanks are dropped
    EXPECT_EQ(vt.at(4, 78).ch, U'☺');
    EXPECT_TRUE(colourIs(vt.at(4, 78).fg, 14, mode));
    EXPECT_EQ(vt.cursorRow(), 6);
    EXPECT_EQ(vt.cursorCol(), 1);
    EXPECT_TRUE(vt.at(5, 1).bg.isDefault);
  }
}

}  // namespace
}  // namespace gd::term
