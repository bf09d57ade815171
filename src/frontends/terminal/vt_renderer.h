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
#include "frontends/terminal/final_screen.h"
#include "frontends/terminal/vt_sequences.h"
#include "frontends/terminal/vt_state.h"

namespace gd::term {

// Which dialect the terminal speaks for the cursor's shape.
enum class CursorDialect { Xterm, LinuxConsole };

using CursorView = ScreenCursor;

class VtRenderer {
 public:
  using Shown = term::Shown;
  static constexpr uint8_t kAnyInk = term::kAnyInk;
  // Frames smaller than this are written in one piece anyway; larger ones are
  // wrapped in synchronized output where the terminal has it (not counting
  // the bytes of cells that only changed their blink phase).
  static constexpr std::size_t kSyncThreshold = 96;
  // A frame that changes this many cells more than it has non-blank ones
  // starts with a clear; a run of blanks with this many changed cells is erased.
  static constexpr int kClearMargin = 64;
  static constexpr int kEraseRunMin = 6;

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
  using BlinkOnly = std::array<bool, kScreenCells>;
  // The bytes of the changed cells drawn in one order, the bytes of those
  // among them marked blink-only, and where the cursor and pen end.
  struct Drawing {
    std::string bytes;
    std::size_t blinkBytes = 0;
    Pos end;
  };
  // Draws every wanted cell the terminal does not show yet, in whichever of
  // screen order, grouped by colour, or the planned order writes fewest
  // bytes; returns the bytes spent on the cells marked blink-only.
  std::size_t drawChanged(const Want& want, const BlinkOnly& blinkOnly, int changed, std::string& out);
  Drawing drawInOrder(const Want& want, const BlinkOnly& blinkOnly, const std::vector<int>& order) const;
  // The cursor to a cell, by the fewest bytes.
  void moveTo(int row, int col, std::string& out);
  // The whole screen blank in black, for a first frame or a big change.
  void clearInBlack(std::string& out);
  // Clears every tab stop and sets one each kTabWidth columns.
  void setTabStops(std::string& out) const;
  // Erases the run of like spaces wanted from `col` in one sequence when
  // enough of it changed; returns the column after it (`col` when not).
  int eraseRun(const Want& want, int row, int col, std::string& out);
  // Sets the pen `at` writes with (kAnyInk keeps its foreground).
  void setPen(Pos& at, uint8_t fg, uint8_t bg, std::string& out) const;
  // The bytes setPen would write.
  int penCost(const Pos& from, uint8_t fg, uint8_t bg) const;
  void drawCursor(const CursorView& cursor, std::string& out);

  ColorMode mode_;
  CursorDialect dialect_;
  bool sync_ = false;
  Placement place_;
  ShownCells shown_;
  bool clearFirst_ = true;
  // The terminal's cursor and pen as far as we know.
  Pos at_;
  CursorShape shownShape_ = CursorShape::Hidden;
  bool shapeKnown_ = false;
};

}  // namespace gd::term
