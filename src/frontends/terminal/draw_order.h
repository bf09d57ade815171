// SPDX-License-Identifier: GPL-3.0-or-later
// Orders for drawing a frame's changed cells: grouped by colour, or planned
// for few bytes. (Screen order is the cells' own.) The renderer draws the
// cells in each order and keeps whichever writes fewest bytes.
#pragma once
#include <functional>
#include <vector>

#include "frontends/terminal/vt_state.h"

namespace gd::term {

// Frames changing more cells than this are not planned (planning takes time
// in the square of the cells).
constexpr int kPlanMax = 64;
constexpr int kPlanPasses = 4;

// The cells (indexes into `want`, in screen order) grouped by the pen they
// take: first those the pen that is on (penFg, penBg) can draw, then those of
// the next cell's pen, and so on, each group in screen order.
std::vector<int> byPenOrder(const Want& want, const std::vector<int>& cells, int penFg, int penBg);

// The estimated bytes from a cursor and pen to drawing a cell.
using CostTo = std::function<int(const Pos& from, int cell)>;

// An order for drawing the cells in few bytes: each next the cell cheapest to
// reach from `start`, then improved by moving runs of up to three cells
// elsewhere in the order, or drawing a stretch of it backwards, while that
// saves bytes. After a cell the cursor is taken to stand right of it, in its
// pen (a blank cell leaves on the foreground the next cell wants).
std::vector<int> plannedOrder(const Want& want, const std::vector<int>& cells, const Pos& start, const CostTo& cost);

}  // namespace gd::term
