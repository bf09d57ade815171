// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/draw_order.h"

#include <algorithm>

namespace gd::term {

namespace {

constexpr int kCols = TextScreen::kCols;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The estimated cost from the end of node a (node n: the start) to drawing
// node b; reaching the end of the order (b < 0) costs nothing, nor does a
// node from itself.
class Costs {
 public:
  Costs(const Want& want, const std::vector<int>& cells, const Pos& start, const CostTo& cost)
      : n_(static_cast<int>(cells.size())), cost_(at((n_ + 1) * n_)) {
    for (int a = 0; a <= n_; ++a) {
      const Pos from = a == n_ ? start : after(want, cells[at(a)]);
      for (int b = 0; b < n_; ++b) cost_[at(a * n_ + b)] = a == b ? 0 : cost(from, cells[at(b)]);
    }
  }
  int operator()(int a, int b) const { return b < 0 ? 0 : cost_[at(a * n_ + b)]; }
  int start() const { return n_; }

 private:
  static Pos after(const Want& want, int cell) {
    const Shown& s = want[at(cell)];
    return Pos{cell / kCols + 1, cell % kCols + 2, s.fg == kAnyInk ? kSomeInk : s.fg, s.bg};
  }
  int n_;
  std::vector<int> cost_;
};

// Each next the node cheapest to reach from the last.
std::vector<int> nearestFirst(const Costs& c, int n) {
  std::vector<int> order;
  std::vector<bool> used(at(n), false);
  for (int last = c.start(); static_cast<int>(order.size()) < n;) {
    int pick = -1;
    for (int b = 0; b < n; ++b) {
      if (!used[at(b)] && (pick < 0 || c(last, b) < c(last, pick))) pick = b;
    }
    used[at(pick)] = true;
    order.push_back(pick);
    last = pick;
  }
  return order;
}

// Where the run of `len` nodes at position p saves most when put before
// position q of the order without it; -1 when nowhere saves.
int bestPlaceForRun(const std::vector<int>& order, const Costs& c, int p, int len) {
  const int n = static_cast<int>(order.size());
  const auto node = [&](int k) { return k < 0 ? c.start() : (k < n ? order[at(k)] : -1); };
  const int first = node(p);
  const int last = node(p + len - 1);
  const int removed = c(node(p - 1), node(p + len)) - c(node(p - 1), first) - c(last, node(p + len));
  int bestGain = 0, bestQ = -1;
  for (int q = 0; q <= n - len; ++q) {
    if (q == p) continue;
    const int full = q < p ? q : q + len;  // the position in the full order
    const int a = node(full - 1);
    const int b = node(full);
    const int gain = -(removed + c(a, first) + c(last, b) - c(a, b));
    if (gain > bestGain) {
      bestGain = gain;
      bestQ = q;
    }
  }
  return bestQ;
}

// Moves runs of 1..3 nodes to the place where they save the most.
bool moveRuns(std::vector<int>& order, const Costs& c) {
  const int n = static_cast<int>(order.size());
  bool improved = false;
  for (int len = 1; len <= 3 && len < n; ++len) {
    for (int p = 0; p + len <= n; ++p) {
      const int q = bestPlaceForRun(order, c, p, len);
      if (q < 0) continue;
      std::vector<int> run(order.begin() + p, order.begin() + p + len);
      order.erase(order.begin() + p, order.begin() + p + len);
      order.insert(order.begin() + q, run.begin(), run.end());
      improved = true;
    }
  }
  return improved;
}

// Reverses each stretch from i to j where drawing it backwards saves.
bool reverseStretches(std::vector<int>& order, const Costs& c) {
  const int n = static_cast<int>(order.size());
  const auto node = [&](int k) { return k < 0 ? c.start() : (k < n ? order[at(k)] : -1); };
  // The cost of the order up to each position, forwards and backwards.
  std::vector<int> ahead(at(n), 0), back(at(n), 0);
  const auto sums = [&] {
    for (int k = 1; k < n; ++k) {
      ahead[at(k)] = ahead[at(k - 1)] + c(node(k - 1), node(k));
      back[at(k)] = back[at(k - 1)] + c(node(k), node(k - 1));
    }
  };
  sums();
  bool improved = false;
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const int kept = c(node(i - 1), node(i)) + (ahead[at(j)] - ahead[at(i)]) + c(node(j), node(j + 1));
      const int reversed = c(node(i - 1), node(j)) + (back[at(j)] - back[at(i)]) + c(node(i), node(j + 1));
      if (reversed >= kept) continue;
      std::reverse(order.begin() + i, order.begin() + j + 1);
      sums();
      improved = true;
    }
  }
  return improved;
}

}  // namespace

std::vector<int> byPenOrder(const Want& want, const std::vector<int>& cells, int penFg, int penBg) {
  const auto fits = [&](int i, int fg, int bg) {
    const Shown& s = want[at(i)];
    return s.bg == bg && (s.fg == kAnyInk || s.fg == fg);
  };
  std::vector<int> order;
  std::vector<int> pending = cells;
  while (!pending.empty()) {
    // The pen that is on while some cell wants it, else the next cell's.
    if (std::none_of(pending.begin(), pending.end(), [&](int i) { return fits(i, penFg, penBg); })) {
      const Shown& s = want[at(pending.front())];
      if (s.fg != kAnyInk) penFg = s.fg;
      penBg = s.bg;
    }
    std::vector<int> rest;
    for (int i : pending) (fits(i, penFg, penBg) ? order : rest).push_back(i);
    pending.swap(rest);
  }
  return order;
}

std::vector<int> plannedOrder(const Want& want, const std::vector<int>& cells, const Pos& start, const CostTo& cost) {
  const int n = static_cast<int>(cells.size());
  const Costs c(want, cells, start, cost);
  std::vector<int> order = nearestFirst(c, n);
  for (int pass = 0; pass < kPlanPasses; ++pass) {
    const bool moved = moveRuns(order, c);
    const bool reversed = reverseStretches(order, c);
    if (!moved && !reversed) break;
  }
  std::vector<int> result;
  result.reserve(order.size());
  for (int k : order) result.push_back(cells[at(k)]);
  return result;
}

}  // namespace gd::term
