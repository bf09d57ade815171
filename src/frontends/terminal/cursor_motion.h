// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor to a cell by the fewest bytes: an absolute move, or one relative
// to where it stands (up/down/forward/back, line feeds, backspaces, carriage
// returns, tabs), or rewriting the cells in between as they stand.
#pragma once
#include <cstdint>

#include "frontends/terminal/vt_state.h"

namespace gd::term {

// A cursor motion, built without allocating.
struct Motion {
  char b[32] = {};
  uint8_t n = 0;
  void put(char c) { b[n++] = c; }
};

// Cells are rewritten to move across them only when that takes no more bytes
// than this (the longest absolute move is about as long).
constexpr int kRewriteMax = 10;
// The terminal's tab stops stand this many columns apart, from the first
// column (as terminals come, and as the renderer's first frame sets them).
constexpr int kTabWidth = 8;

// The shortest motion from `from` to the screen cell (row, col), 1-based.
// Tabs are used only where the terminal's width is known.
Motion cursorMotion(const Placement& place, const TermView& view, const Pos& from, int row, int col);

}  // namespace gd::term
