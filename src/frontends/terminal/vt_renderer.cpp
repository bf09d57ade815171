// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/vt_renderer.h"

#include <algorithm>
#include <bitset>

#include "frontends/terminal/cursor_motion.h"
#include "frontends/terminal/draw_order.h"

namespace gd::term {

namespace {

constexpr int kCols = TextScreen::kCols;
constexpr int kRows = TextScreen::kRows;

void appendNumber(std::string& out, int value) {
  char buf[12];
  out.append(buf, putDecimal(buf, static_cast<unsigned>(value)));
}

void appendGlyph(const Shown& s, std::string& out) {
  const GlyphBytes& g = glyphBytes();
  out.append(g.bytes[s.ch], g.length[s.ch]);
}

}  // namespace

VtRenderer::VtRenderer(ColorMode mode, CursorDialect dialect) : mode_(mode), dialect_(dialect) {
  (void)glyphBytes();
  invalidate();
}

VtRenderer::Shown VtRenderer::shown(const Cell& cell, bool blinkOn) {
  Shown s;
  s.ch = cell.ch == 0 ? 32 : cell.ch;  // code 0 shows the blank glyph
  s.bg = cell.background();
  if (inkless(s.ch)) {
    s.fg = kAnyInk;
  } else if (cell.blinks() && !blinkOn) {
    s.fg = s.bg;
  } else {
    s.fg = cell.foreground();
  }
  return s;
}

bool VtRenderer::hasVisibleBlink(const TextScreen::Cells& cells) {
  for (const Cell& c : cells) {
    if (c.blinks() && !inkless(c.ch == 0 ? 32 : c.ch)) return true;
  }
  return false;
}

void VtRenderer::setOrigin(int top, int left, int termCols) {
  if (top == place_.top && left == place_.left && termCols == place_.termCols) return;
  place_ = Placement{top, left, termCols};
  invalidate();
}

void VtRenderer::invalidate() {
  shown_.known.fill(false);
  clearFirst_ = true;
  at_ = Pos{};
  shapeKnown_ = false;
}

void VtRenderer::frame(const TextScreen::Cells& cells, bool blinkOn, const CursorView& cursor,
                       std::string& out) {
  std::string body;
  Want want;
  int changed = 0;
  int inked = 0;
  std::size_t blinkBytes = 0;  // of the body, spent on the cells below
  // The changed cells that changed only by the blink phase.
  BlinkOnly blinkOnly{};
  for (std::size_t i = 0; i < want.size(); ++i) {
    want[i] = shown(cells[i], blinkOn);
    if (!shown_.known[i] || !(shown_.cell[i] == want[i])) {
      ++changed;
      blinkOnly[i] = shown_.known[i] && shown_.cell[i] == shown(cells[i], !blinkOn);
    }
    if (!(want[i] == kBlank)) ++inked;
  }
  // Clearing in black and drawing what is not blank is cheaper than
  // rewriting most of the screen.
  if (clearFirst_ || changed > inked + kClearMargin) clearInBlack(body);
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const std::size_t i = static_cast<std::size_t>((row - 1) * kCols + col - 1);
      if (shown_.known[i] && shown_.cell[i] == want[i]) continue;
      if (want[i].ch == 32) col = std::max(col, eraseRun(want, row, col, body) - 1);
    }
  }
  if (changed > 0) blinkBytes = drawChanged(want, blinkOnly, changed, body);
  // The bytes spent on cells that only changed their blink phase do not ask
  // for synchronized output (while the cursor stays hidden): a phase that
  // reaches some cells a refresh before the others looks the same as one
  // that reaches all at once.
  if (cursor.shape != CursorShape::Hidden || !shapeKnown_ || shownShape_ != CursorShape::Hidden) {
    blinkBytes = 0;
  }
  drawCursor(cursor, body);
  if (body.empty()) return;
  if (sync_ && body.size() - blinkBytes >= kSyncThreshold) {
    out += "\x1b[?2026h";
    out += body;
    out += "\x1b[?2026l";
  } else {
    out += body;
  }
}

std::size_t VtRenderer::drawChanged(const Want& want, const BlinkOnly& blinkOnly, int changed, std::string& out) {
  std::vector<int> pending;
  for (int i = 0; i < kScreenCells; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (!shown_.known[u] || !(shown_.cell[u] == want[u])) pending.push_back(i);
  }
  // Screen order wins a tie, then grouping by colour.
  Drawing best = drawInOrder(want, blinkOnly, pending);
  const auto consider = [&](const std::vector<int>& order) {
    Drawing other = drawInOrder(want, blinkOnly, order);
    if (other.bytes.size() < best.bytes.size()) best = std::move(other);
  };
  consider(byPenOrder(want, pending, at_.fg, at_.bg));
  if (changed <= kPlanMax) {
    const TermView view{shown_};
    consider(plannedOrder(want, pending, at_, [&](const Pos& from, int cell) {
      const Shown& s = want[static_cast<std::size_t>(cell)];
      return cursorMotion(place_, view, from, cell / kCols + 1, cell % kCols + 1).n + penCost(from, s.fg, s.bg);
    }));
  }
  for (int i : pending) {
    shown_.cell[static_cast<std::size_t>(i)] = want[static_cast<std::size_t>(i)];
    shown_.known[static_cast<std::size_t>(i)] = true;
  }
  at_ = best.end;
  out += best.bytes;
  return best.blinkBytes;
}

VtRenderer::Drawing VtRenderer::drawInOrder(const Want& want, const BlinkOnly& blinkOnly,
                                            const std::vector<int>& order) const {
  Drawing d;
  d.end = at_;
  std::bitset<kScreenCells> drawn;
  const TermView view{shown_, &want, &drawn};
  for (int i : order) {
    const auto u = static_cast<std::size_t>(i);
    const int row = i / kCols + 1;
    const int col = i % kCols + 1;
    const std::size_t before = d.bytes.size();
    const Motion m = cursorMotion(place_, view, d.end, row, col);
    d.bytes.append(m.b, m.n);
    d.end.row = row;
    setPen(d.end, want[u].fg, want[u].bg, d.bytes);
    appendGlyph(want[u], d.bytes);
    drawn.set(u);
    // After the last column terminals differ (pending wrap or not), so
    // only a carriage return or an absolute move is trusted from there.
    d.end.col = col + 1;
    if (blinkOnly[u]) d.blinkBytes += d.bytes.size() - before;
  }
  return d;
}

void VtRenderer::clearInBlack(std::string& out) {
  if (clearFirst_) {
    out += "\x1b[0m";  // whatever attributes were left on
    at_.fg = at_.bg = -1;
    // Someone may have set other stops (or the terminal's were never ours).
    if (place_.termCols > 0) setTabStops(out);
  }
  if (place_.top == 0 && place_.left == 0) {
    // The erase takes the pen's background (every terminal we speak to does).
    setPen(at_, kAnyInk, 0, out);
    out += "\x1b[H\x1b[2J";
    at_.row = at_.col = 1;
  } else {
    // Centred in a larger window: the surround keeps the terminal's own
    // colours, our 80x25 is erased row by row in black.
    if (clearFirst_) {
      out += "\x1b[H\x1b[2J";
      at_.row = at_.col = -1;
    }
    setPen(at_, kAnyInk, 0, out);
    for (int row = 1; row <= kRows; ++row) {
      moveTo(row, 1, out);
      out += "\x1b[80X";
    }
  }
  shown_.cell.fill(kBlank);
  shown_.known.fill(true);
  clearFirst_ = false;
}

void VtRenderer::setTabStops(std::string& out) const {
  // Each stop by a move forward from the last, starting from the first
  // column: the stops a terminal has by default, which it keeps after us.
  out += "\x1b[3g\r\x1bH";
  for (int col = 1 + kTabWidth; col <= place_.termCols; col += kTabWidth) {
    out += "\x1b[";
    appendNumber(out, kTabWidth);
    out += "C\x1bH";
  }
}

int VtRenderer::eraseRun(const Want& want, int row, int col, std::string& out) {
  const std::size_t base = static_cast<std::size_t>((row - 1) * kCols);
  const Shown blank = want[base + static_cast<std::size_t>(col - 1)];
  int end = col;
  int changed = 0;
  while (end <= kCols) {
    const std::size_t i = base + static_cast<std::size_t>(end - 1);
    if (!(want[i] == blank)) break;
    if (!shown_.known[i] || !(shown_.cell[i] == blank)) ++changed;
    ++end;
  }
  if (changed < kEraseRunMin) return col;
  moveTo(row, col, out);
  setPen(at_, kAnyInk, blank.bg, out);
  out += "\x1b[";
  appendNumber(out, end - col);
  out += 'X';  // erases without moving the cursor
  for (int c = col; c < end; ++c) {
    shown_.cell[base + static_cast<std::size_t>(c - 1)] = blank;
    shown_.known[base + static_cast<std::size_t>(c - 1)] = true;
  }
  return end;
}

void VtRenderer::moveTo(int row, int col, std::string& out) {
  const Motion m = cursorMotion(place_, TermView{shown_}, at_, row, col);
  out.append(m.b, m.n);
  at_.row = row;
  at_.col = col;
}

int VtRenderer::penCost(const Pos& from, uint8_t fg, uint8_t bg) const {
  const bool fgChange = fg != kAnyInk && fg != from.fg && from.fg != kSomeInk;
  const bool bgChange = bg != from.bg;
  if (!fgChange && !bgChange) return 0;
  char buf[48];
  return static_cast<int>(writeSgr(buf, fgChange ? fg : -1, bgChange ? bg : -1, mode_));
}

void VtRenderer::setPen(Pos& at, uint8_t fg, uint8_t bg, std::string& out) const {
  const bool fgChange = fg != kAnyInk && fg != at.fg;
  const bool bgChange = bg != at.bg;
  if (!fgChange && !bgChange) return;
  char buf[48];
  out.append(buf, writeSgr(buf, fgChange ? fg : -1, bgChange ? bg : -1, mode_));
  if (fgChange) at.fg = fg;
  at.bg = bg;
}

void VtRenderer::drawCursor(const CursorView& cursor, std::string& out) {
  if (cursor.shape == CursorShape::Hidden) {
    if (!shapeKnown_ || shownShape_ != CursorShape::Hidden) out += "\x1b[?25l";
  } else {
    if (!shapeKnown_ || shownShape_ != cursor.shape) {
      const bool block = cursor.shape == CursorShape::Block;
      // The PC cursor blinks: an underline, or a half-height block while
      // inserting (the Linux console has that very shape; xterm-like
      // terminals get a full block).
      if (dialect_ == CursorDialect::LinuxConsole) {
        out += block ? "\x1b[?4c" : "\x1b[?2c";
      } else {
        out += block ? "\x1b[1 q" : "\x1b[3 q";
      }
      if (!shapeKnown_ || shownShape_ == CursorShape::Hidden) out += "\x1b[?25h";
    }
    const int row = cursor.row < 1 ? 1 : (cursor.row > kRows ? kRows : cursor.row);
    const int col = cursor.col < 1 ? 1 : (cursor.col > kCols ? kCols : cursor.col);
    moveTo(row, col, out);
  }
  shownShape_ = cursor.shape;
  shapeKnown_ = true;
}

}  // namespace gd::term
