// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the 80x25 text screen on an ANSI/VT terminal by diffing against a
// shadow copy of what the terminal shows: only changed cells are sent, each
// reached by the shortest cursor move, in the order (screen order, grouped by
// colour, or planned) that writes fewest bytes; a big change starts from a
// screen cleared in black, and runs of blanks are erased.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/text_screen.h"

namespace gd::term {

enum class ColorMode { Ansi16, TrueColor };

// Which dialect the terminal speaks for the cursor's shape.
enum class CursorDialect { Xterm, LinuxConsole };

// The 24-bit value of each of the sixteen PC text colours.
extern const std::array<uint32_t, 16> kPcPalette;
// The ANSI colour (0..15) that stands for each PC colour.
extern const std::array<uint8_t, 16> kAnsiForPc;

// Appends to `out` (at most 40 bytes) the SGR sequence that sets a foreground
// and/or background PC colour; -1 leaves that side alone. Returns the length.
// Plain memory only, so the signal-time restore can use it too.
std::size_t writeSgr(char* out, int fg, int bg, ColorMode mode);

using CursorView = ScreenCursor;

class VtRenderer {
 public:
  // What one cell looks like on the terminal: a glyph code and its colours
  // after blinking is applied. A glyph without ink (blank, code 255) does not
  // care about its foreground, which is kept as kAnyInk.
  struct Shown {
    uint8_t ch = 0;
    uint8_t fg = 0;
    uint8_t bg = 0;
    bool operator==(const Shown&) const = default;
  };
  static constexpr uint8_t kAnyInk = 0xFF;
  // Frames smaller than this are written in one piece anyway; larger ones are
  // wrapped in synchronized output where the terminal has it (not counting
  // the bytes of cells that only changed their blink phase).
  static constexpr std::size_t kSyncThreshold = 96;
  // A blank cell on black, as a clear leaves every cell.
  static constexpr Shown kBlank{32, kAnyInk, 0};
  // A frame that changes this many cells more than it has non-blank ones
  // starts with a clear; a run of blanks with this many changed cells is erased.
  static constexpr int kClearMargin = 64;
  static constexpr int kEraseRunMin = 6;
  // A cursor motion, built without allocating (used inside the renderer).
  struct Motion {
    char b[32] = {};
    uint8_t n = 0;
    void put(char c) { b[n++] = c; }
  };
  // Cells are rewritten to move across them only when that takes no more
  // bytes than this (the longest absolute move is about as long).
  static constexpr int kRewriteMax = 10;
  // Frames changing more cells than this are drawn in screen or colour
  // order only (planning takes time in the square of the cells).
  static constexpr int kPlanMax = 64;
  static constexpr int kPlanPasses = 4;
  // A first frame sets the terminal's tab stops this many columns apart
  // (as terminals come), so horizontal tabs can move the cursor.
  static constexpr int kTabWidth = 8;

  explicit VtRenderer(ColorMode mode = ColorMode::Ansi16,
                      CursorDialect dialect = CursorDialect::Xterm);

  // The cell as shown: a blinking cell in its off phase keeps its glyph but
  // takes its background colour as foreground, as the PC's blink did.
  static Shown shown(const Cell& cell, bool blinkOn);
  // True when some cell blinks visibly (its glyph has ink).
  static bool hasVisibleBlink(const TextScreen::Cells& cells);

  void setSyncOutput(bool on) { sync_ = on; }
  // Top-left terminal cell of the screen, 0-based, and the terminal's width
  // in columns (0 when unknown: then no tab stop is set or used); a change
  // repaints all.
  void setOrigin(int top, int left, int termCols);
  // Forgets what the terminal shows: the next frame clears the terminal and
  // repaints every cell (start, resize, resume).
  void invalidate();

  // Appends to `out` the bytes that make the terminal show these cells and
  // this cursor. Nothing is appended when nothing changed.
  void frame(const TextScreen::Cells& cells, bool blinkOn, const CursorView& cursor,
             std::string& out);

 private:
  // The cursor to a cell by the fewest bytes: an absolute move, or one
  // relative to where it stands, or rewriting the cells in between.
  void moveTo(int row, int col, std::string& out);
  // Where the cursor stands and the pen it writes with; -1 unknown, and a
  // foreground of kSomeInk is whichever the next cell wants.
  static constexpr int kSomeInk = -2;
  struct Pos {
    int row = -1;
    int col = -1;
    int fg = -1;
    int bg = -1;
  };
  Pos here() const { return Pos{curRow_, curCol_, penFg_, penBg_}; }
  Motion bestMove(const Pos& from, int row, int col) const;
  // Along the cursor's row from terminal column `at` to the cell's column.
  Motion across(const Pos& from, int row, int at, int col) const;
  bool rewrite(int row, int fromCol, int toCol, int penFg, int penBg, Motion& m) const;
  // Writes every wanted cell the terminal does not show yet, in screen order,
  // grouped by colour, or in the planned order; returns the bytes spent on
  // the cells marked blink-only.
  using Want = std::array<Shown, TextScreen::kRows * TextScreen::kCols>;
  enum class Order { Screen, ByPen, Planned };
  std::size_t drawCells(const Want& want, const std::array<bool, TextScreen::kRows * TextScreen::kCols>& blinkOnly,
                        Order order, std::string& out);
  std::vector<int> plan(const Want& want, const std::vector<int>& cells) const;
  // The whole screen blank in black, for a first frame or a big change.
  void clearInBlack(std::string& out);
  // Clears every tab stop and sets one each kTabWidth columns.
  void setTabStops(std::string& out) const;
  // Erases the run of like spaces wanted from `col` in one sequence when
  // enough of it changed; returns the column after it (`col` when not).
  int eraseRun(const Want& want, int row, int col, std::string& out);
  void setPen(uint8_t fg, uint8_t bg, std::string& out);
  // The bytes setPen would write.
  int penCost(const Pos& from, uint8_t fg, uint8_t bg) const;
  void putGlyph(const Shown& s, std::string& out);
  void drawCursor(const CursorView& cursor, std::string& out);

  ColorMode mode_;
  CursorDialect dialect_;
  bool sync_ = false;
  int top_ = 0;
  int left_ = 0;
  int termCols_ = 0;
  std::array<Shown, TextScreen::kRows * TextScreen::kCols> shadow_{};
  std::array<bool, TextScreen::kRows * TextScreen::kCols> known_{};
  bool clearFirst_ = true;
  // The terminal's pen and cursor as far as we know; -1 unknown.
  int penFg_ = -1;
  int penBg_ = -1;
  int curRow_ = -1;  // 1-based screen row, -1 unknown
  int curCol_ = -1;
  CursorShape shownShape_ = CursorShape::Hidden;
  bool shapeKnown_ = false;
};

// The UTF-8 bytes of each code's glyph (from the shared code-page-437 table),
// as plain memory that a signal handler may read. Built on first use; the
// renderer's constructor makes sure that has happened.
struct GlyphBytes {
  char bytes[256][4];
  uint8_t length[256];
};
const GlyphBytes& glyphBytes();

// The final screen as lines of text for the terminal's main screen once the
// program has left: rows 1..rows, trailing blanks dropped, 7 on 0 in the
// terminal's own colours and other colours set explicitly, blink shown steady.
// The bytes go to `sink` in pieces. Used from a signal handler too, so it
// allocates nothing.
using Sink = void (*)(void* context, const char* data, std::size_t length);
void writeFinalScreen(const Cell* cells, int rows, ColorMode mode, Sink sink, void* context);

}  // namespace gd::term
