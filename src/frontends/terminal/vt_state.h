// SPDX-License-Identifier: GPL-3.0-or-later
// What the renderer knows of the terminal: each cell as it is shown, where the
// cursor stands and the pen it writes with, and where the 80x25 screen sits.
#pragma once
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "console/text_screen.h"

namespace gd::term {

constexpr int kScreenCells = TextScreen::kRows * TextScreen::kCols;

// What one cell looks like on the terminal: a glyph code and its colours
// after blinking is applied. A glyph without ink (blank, code 255) does not
// care about its foreground, which is kept as kAnyInk.
struct Shown {
  uint8_t ch = 0;
  uint8_t fg = 0;
  uint8_t bg = 0;
  bool operator==(const Shown&) const = default;
};
constexpr uint8_t kAnyInk = 0xFF;
// A blank cell on black, as a clear leaves every cell.
constexpr Shown kBlank{32, kAnyInk, 0};

// Every cell of the screen, as wanted or as shown.
using Want = std::array<Shown, kScreenCells>;

// Where the cursor stands (1-based screen row and column) and the pen it
// writes with; -1 unknown, and a foreground of kSomeInk is whichever the next
// cell wants.
constexpr int kSomeInk = -2;
struct Pos {
  int row = -1;
  int col = -1;
  int fg = -1;
  int bg = -1;
};

// Where the screen sits: its top-left terminal cell (0-based) and the
// terminal's width in columns (0 when unknown).
struct Placement {
  int top = 0;
  int left = 0;
  int termCols = 0;
};

// The cells the terminal shows, where known.
struct ShownCells {
  Want cell{};
  std::array<bool, kScreenCells> known{};
};

// The shown cells as they stand while a frame is drawn: the cells marked in
// `drawn` already show what `want` holds for them.
struct TermView {
  const ShownCells& shown;
  const Want* want = nullptr;
  const std::bitset<kScreenCells>* drawn = nullptr;

  // The cell at index i as shown, or null when unknown.
  const Shown* at(std::size_t i) const {
    if (drawn != nullptr && drawn->test(i)) return &(*want)[i];
    return shown.known[i] ? &shown.cell[i] : nullptr;
  }
};

}  // namespace gd::term
