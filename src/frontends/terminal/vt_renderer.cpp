// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/vt_renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/cp437.h"

namespace gd::term {

const std::array<uint32_t, 16> kPcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The PC numbers blue before red, ANSI red before blue.
const std::array<uint8_t, 16> kAnsiForPc = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

namespace {

constexpr int kCols = TextScreen::kCols;
constexpr int kRows = TextScreen::kRows;

std::size_t putNumber(char* out, unsigned value) {
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

std::size_t putText(char* out, const char* text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return n;
}

std::size_t putColour(char* out, int pc, bool background, ColorMode mode) {
  std::size_t n = 0;
  if (mode == ColorMode::TrueColor) {
    const uint32_t rgb = kPcPalette[pc];
    n += putText(out + n, background ? "48;2;" : "38;2;");
    n += putNumber(out + n, (rgb >> 16) & 0xFF);
    out[n++] = ';';
    n += putNumber(out + n, (rgb >> 8) & 0xFF);
    out[n++] = ';';
    n += putNumber(out + n, rgb & 0xFF);
  } else {
    const unsigned ansi = kAnsiForPc[pc];
    const unsigned code = background ? 40 + ansi : (ansi < 8 ? 30 + ansi : 90 + ansi - 8);
    n += putNumber(out + n, code);
  }
  return n;
}

bool inkless(uint8_t ch) { return ch == 32 || ch == 255; }

GlyphBytes buildGlyphBytes() {
  GlyphBytes g{};
  for (int c = 0; c < 256; ++c) {
    std::string s = cp437::toUtf8(static_cast<uint8_t>(c));
    // Screen content must never act on the terminal: a glyph holding a
    // control byte (none should) would show as '?'.
    const bool safe = !s.empty() && s.size() <= 4 &&
                      std::none_of(s.begin(), s.end(), [](char b) {
                        const auto u = static_cast<unsigned char>(b);
                        return u < 0x20 || u == 0x7F;
                      });
    if (!safe) s.assign(1, '?');
    std::memcpy(g.bytes[c], s.data(), s.size());
    g.length[c] = static_cast<uint8_t>(s.size());
  }
  return g;
}

void appendNumber(std::string& out, int value) {
  char buf[12];
  out.append(buf, putNumber(buf, static_cast<unsigned>(value)));
}

}  // namespace

const GlyphBytes& glyphBytes() {
  static const GlyphBytes table = buildGlyphBytes();
  return table;
}

std::size_t writeSgr(char* out, int fg, int bg, ColorMode mode) {
  std::size_t n = putText(out, "\x1b[");
  if (fg >= 0) n += putColour(out + n, fg, false, mode);
  if (bg >= 0) {
    if (fg >= 0) out[n++] = ';';
    n += putColour(out + n, bg, true, mode);
  }
  out[n++] = 'm';
  return n;
}

VtRenderer::VtRenderer(ColorMode mode, CursorDialect dialect) : mode_(mode), dialect_(dialect) {
  (void)glyphBytes();
  invalidate();
}

VtRenderer::Shown VtRenderer::shown(const Cell& cell, bool blinkOn) {
  Shown s;
  s.ch = cell.ch == 0 ? 32 : cell.ch;  // code 0 shows the blank glyph
  s.bg = static_cast<uint8_t>((cell.attr >> 4) & 7);
  const bool blinking = (cell.attr & 0x80) != 0;
  if (inkless(s.ch)) {
    s.fg = kAnyInk;
  } else if (blinking && !blinkOn) {
    s.fg = s.bg;
  } else {
    s.fg = static_cast<uint8_t>(cell.attr & 15);
  }
  return s;
}

bool VtRenderer::hasVisibleBlink(const TextScreen::Cells& cells) {
  for (const Cell& c : cells) {
    if ((c.attr & 0x80) != 0 && !inkless(c.ch == 0 ? 32 : c.ch)) return true;
  }
  return false;
}

void VtRenderer::setOrigin(int top, int left, int termCols) {
  if (top == top_ && left == left_ && termCols == termCols_) return;
  top_ = top;
  left_ = left;
  termCols_ = termCols;
  invalidate();
}

void VtRenderer::invalidate() {
  known_.fill(false);
  clearFirst_ = true;
  penFg_ = penBg_ = -1;
  curRow_ = curCol_ = -1;
  shapeKnown_ = false;
}

void VtRenderer::frame(const TextScreen::Cells& cells, bool blinkOn, const CursorView& cursor,
                       std::string& out) {
  std::string body;
  std::array<Shown, kRows * kCols> want;
  int changed = 0;
  int inked = 0;
  std::size_t blinkBytes = 0;  // of the body, spent on the cells below
  // The changed cells that changed only by the blink phase.
  std::array<bool, kRows * kCols> blinkOnly{};
  for (std::size_t i = 0; i < want.size(); ++i) {
    want[i] = shown(cells[i], blinkOn);
    if (!known_[i] || !(shadow_[i] == want[i])) {
      ++changed;
      blinkOnly[i] = known_[i] && shadow_[i] == shown(cells[i], !blinkOn);
    }
    if (!(want[i] == kBlank)) ++inked;
  }
  // Clearing in black and drawing what is not blank is cheaper than
  // rewriting most of the screen.
  if (clearFirst_ || changed > inked + kClearMargin) clearInBlack(body);
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const std::size_t i = static_cast<std::size_t>((row - 1) * kCols + col - 1);
      if (known_[i] && shadow_[i] == want[i]) continue;
      if (want[i].ch == 32) col = std::max(col, eraseRun(want, row, col, body) - 1);
    }
  }
  // The cells in screen order, grouped by colour, or in a planned order:
  // whichever is shortest.
  if (changed > 0) {
    VtRenderer best = *this;
    std::string bestBody = body;
    std::size_t bestBlink = best.drawCells(want, blinkOnly, Order::Screen, bestBody);
    for (Order order : {Order::ByPen, Order::Planned}) {
      if (order == Order::Planned && changed > kPlanMax) continue;
      VtRenderer other = *this;
      std::string otherBody = body;
      const std::size_t otherBlink = other.drawCells(want, blinkOnly, order, otherBody);
      if (otherBody.size() < bestBody.size()) {
        best = other;
        bestBody.swap(otherBody);
        bestBlink = otherBlink;
      }
    }
    *this = best;
    body.swap(bestBody);
    blinkBytes = bestBlink;
  }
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

std::size_t VtRenderer::drawCells(const Want& want, const std::array<bool, kRows * kCols>& blinkOnly,
                                  Order order, std::string& out) {
  std::size_t blinkBytes = 0;
  std::vector<int> pending;
  for (int i = 0; i < kRows * kCols; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (!known_[u] || !(shadow_[u] == want[u])) pending.push_back(i);
  }
  const auto draw = [&](int i) {
    const auto u = static_cast<std::size_t>(i);
    const int row = i / kCols + 1;
    const int col = i % kCols + 1;
    const std::size_t before = out.size();
    moveTo(row, col, out);
    setPen(want[u].fg, want[u].bg, out);
    putGlyph(want[u], out);
    shadow_[u] = want[u];
    known_[u] = true;
    // After the last column terminals differ (pending wrap or not), so
    // only a carriage return or an absolute move is trusted from there.
    curCol_ = col + 1;
    if (blinkOnly[u]) blinkBytes += out.size() - before;
  };
  if (order == Order::Screen) {
    for (int i : pending) draw(i);
    return blinkBytes;
  }
  if (order == Order::Planned) {
    for (int i : plan(want, pending)) draw(i);
    return blinkBytes;
  }
  const auto fits = [&](int i, int fg, int bg) {
    const Shown& s = want[static_cast<std::size_t>(i)];
    return s.bg == bg && (s.fg == kAnyInk || s.fg == fg);
  };
  while (!pending.empty()) {
    // The pen that is on while some cell wants it, else the next cell's.
    int fg = penFg_, bg = penBg_;
    if (std::none_of(pending.begin(), pending.end(), [&](int i) { return fits(i, fg, bg); })) {
      const Shown& s = want[static_cast<std::size_t>(pending.front())];
      fg = s.fg == kAnyInk ? penFg_ : s.fg;
      bg = s.bg;
    }
    std::vector<int> rest;
    for (int i : pending) {
      if (fits(i, fg, bg)) {
        draw(i);
      } else {
        rest.push_back(i);
      }
    }
    pending.swap(rest);
  }
  return blinkBytes;
}

// An order for drawing the cells in few bytes: each next the cell cheapest
// to reach (cursor motion and colour change), then improved by moving runs of
// up to three cells elsewhere in the order, or drawing a stretch of it
// backwards, while that saves bytes. The costs are estimates (a blank cell is
// taken to leave on the foreground the next cell wants); the caller compares
// the bytes actually written.
std::vector<int> VtRenderer::plan(const Want& want, const std::vector<int>& cells) const {
  const int n = static_cast<int>(cells.size());
  // After drawing cell k the cursor stands right of it, in its pen.
  std::vector<Pos> after(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k < n; ++k) {
    const Shown& s = want[static_cast<std::size_t>(cells[static_cast<std::size_t>(k)])];
    after[static_cast<std::size_t>(k)] = Pos{cells[static_cast<std::size_t>(k)] / kCols + 1,
                                             cells[static_cast<std::size_t>(k)] % kCols + 2,
                                             s.fg == kAnyInk ? kSomeInk : s.fg, s.bg};
  }
  const int start = n;
  after[static_cast<std::size_t>(start)] = here();
  // cost[a * n + b]: from node a's end (or the start) to drawing cell b;
  // reaching the end of the order costs nothing.
  std::vector<int> cost(static_cast<std::size_t>((n + 1) * n));
  for (int a = 0; a <= n; ++a) {
    for (int b = 0; b < n; ++b) {
      const int cell = cells[static_cast<std::size_t>(b)];
      const Shown& s = want[static_cast<std::size_t>(cell)];
      const Pos& from = after[static_cast<std::size_t>(a)];
      cost[static_cast<std::size_t>(a * n + b)] =
          a == b ? 0 : bestMove(from, cell / kCols + 1, cell % kCols + 1).n + penCost(from, s.fg, s.bg);
    }
  }
  const auto c = [&](int a, int b) { return b < 0 ? 0 : cost[static_cast<std::size_t>(a * n + b)]; };

  std::vector<int> order;
  std::vector<bool> used(static_cast<std::size_t>(n), false);
  for (int at = start; static_cast<int>(order.size()) < n;) {
    int pick = -1;
    for (int b = 0; b < n; ++b) {
      if (!used[static_cast<std::size_t>(b)] && (pick < 0 || c(at, b) < c(at, pick))) pick = b;
    }
    used[static_cast<std::size_t>(pick)] = true;
    order.push_back(pick);
    at = pick;
  }

  // Moves runs of 1..3 nodes to the place where they save the most.
  for (int pass = 0; pass < kPlanPasses; ++pass) {
    bool improved = false;
    for (int len = 1; len <= 3 && len < n; ++len) {
      for (int p = 0; p + len <= n; ++p) {
        const int prev = p == 0 ? start : order[static_cast<std::size_t>(p - 1)];
        const int first = order[static_cast<std::size_t>(p)];
        const int last = order[static_cast<std::size_t>(p + len - 1)];
        const int next = p + len < n ? order[static_cast<std::size_t>(p + len)] : -1;
        const int removed = c(prev, next) - c(prev, first) - c(last, next);
        int bestGain = 0, bestQ = -1;
        // Insert before position q of the order without the run.
        for (int q = 0; q <= n - len; ++q) {
          if (q == p) continue;
          const int qa = q < p ? q : q + len;  // index in the full order
          const int a = q == 0 ? start : order[static_cast<std::size_t>(qa - 1)];
          const int b = qa < n ? order[static_cast<std::size_t>(qa)] : -1;
          const int gain = -(removed + c(a, first) + c(last, b) - c(a, b));
          if (gain > bestGain) {
            bestGain = gain;
            bestQ = q;
          }
        }
        if (bestQ >= 0) {
          std::vector<int> run(order.begin() + p, order.begin() + p + len);
          order.erase(order.begin() + p, order.begin() + p + len);
          order.insert(order.begin() + bestQ, run.begin(), run.end());
          improved = true;
        }
      }
    }
    // Reverses the stretch from i to j where drawing it backwards saves.
    const auto at = [&](int k) { return order[static_cast<std::size_t>(k)]; };
    std::vector<int> ahead(static_cast<std::size_t>(n), 0), back(static_cast<std::size_t>(n), 0);
    const auto sums = [&] {
      for (int k = 1; k < n; ++k) {
        ahead[static_cast<std::size_t>(k)] = ahead[static_cast<std::size_t>(k - 1)] + c(at(k - 1), at(k));
        back[static_cast<std::size_t>(k)] = back[static_cast<std::size_t>(k - 1)] + c(at(k), at(k - 1));
      }
    };
    sums();
    for (int i = 0; i + 1 < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const int prev = i == 0 ? start : at(i - 1);
        const int next = j + 1 < n ? at(j + 1) : -1;
        const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
        const int kept = c(prev, at(i)) + (ahead[uj] - ahead[ui]) + c(at(j), next);
        const int reversed = c(prev, at(j)) + (back[uj] - back[ui]) + c(at(i), next);
        if (reversed < kept) {
          std::reverse(order.begin() + i, order.begin() + j + 1);
          sums();
          improved = true;
        }
      }
    }
    if (!improved) break;
  }
  std::vector<int> result;
  result.reserve(order.size());
  for (int k : order) result.push_back(cells[static_cast<std::size_t>(k)]);
  return result;
}

void VtRenderer::clearInBlack(std::string& out) {
  if (clearFirst_) {
    out += "\x1b[0m";  // whatever attributes were left on
    penFg_ = penBg_ = -1;
    // Someone may have set other stops (or the terminal's were never ours).
    if (termCols_ > 0) setTabStops(out);
  }
  if (top_ == 0 && left_ == 0) {
    // The erase takes the pen's background (every terminal we speak to does).
    setPen(kAnyInk, 0, out);
    out += "\x1b[H\x1b[2J";
    curRow_ = curCol_ = 1;
  } else {
    // Centred in a larger window: the surround keeps the terminal's own
    // colours, our 80x25 is erased row by row in black.
    if (clearFirst_) {
      out += "\x1b[H\x1b[2J";
      curRow_ = curCol_ = -1;
    }
    setPen(kAnyInk, 0, out);
    for (int row = 1; row <= kRows; ++row) {
      moveTo(row, 1, out);
      out += "\x1b[80X";
    }
  }
  shadow_.fill(kBlank);
  known_.fill(true);
  clearFirst_ = false;
}

void VtRenderer::setTabStops(std::string& out) const {
  // Each stop by a move forward from the last, starting from the first
  // column: the stops a terminal has by default, which it keeps after us.
  out += "\x1b[3g\r\x1bH";
  for (int col = 1 + kTabWidth; col <= termCols_; col += kTabWidth) {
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
    if (!known_[i] || !(shadow_[i] == blank)) ++changed;
    ++end;
  }
  if (changed < kEraseRunMin) return col;
  moveTo(row, col, out);
  setPen(kAnyInk, blank.bg, out);
  out += "\x1b[";
  appendNumber(out, end - col);
  out += 'X';  // erases without moving the cursor
  for (int c = col; c < end; ++c) {
    shadow_[base + static_cast<std::size_t>(c - 1)] = blank;
    known_[base + static_cast<std::size_t>(c - 1)] = true;
  }
  return end;
}

namespace {

void putNumber(VtRenderer::Motion& m, int n) {
  m.n = static_cast<uint8_t>(m.n + putNumber(m.b + m.n, static_cast<unsigned>(n)));
}

// Appends a control sequence with one number, left out where it is 1.
void putCsi(VtRenderer::Motion& m, int n, char final) {
  m.put('\x1b');
  m.put('[');
  if (n != 1) putNumber(m, n);
  m.put(final);
}

VtRenderer::Motion csiMotion(int n, char final) {
  VtRenderer::Motion m;
  putCsi(m, n, final);
  return m;
}

VtRenderer::Motion repeated(char c, int n) {
  VtRenderer::Motion m;
  for (int i = 0; i < n; ++i) m.put(c);
  return m;
}

void keepShorter(VtRenderer::Motion& best, const VtRenderer::Motion& candidate) {
  if (candidate.n < best.n) best = candidate;
}

VtRenderer::Motion joined(const VtRenderer::Motion& a, const VtRenderer::Motion& b) {
  VtRenderer::Motion m = a;
  std::memcpy(m.b + m.n, b.b, b.n);
  m.n = static_cast<uint8_t>(m.n + b.n);
  return m;
}

}  // namespace

// The bytes that rewrite the cells from fromCol up to toCol as they stand,
// which moves the cursor there too; nothing (false) when a cell is unknown,
// needs another pen, or the text would be longer than any move.
bool VtRenderer::rewrite(int row, int fromCol, int toCol, int penFg, int penBg, Motion& m) const {
  if (penBg < 0) return false;
  const GlyphBytes& g = glyphBytes();
  const std::size_t base = static_cast<std::size_t>((row - 1) * kCols);
  m.n = 0;
  for (int col = fromCol; col < toCol; ++col) {
    const std::size_t i = base + static_cast<std::size_t>(col - 1);
    const Shown& s = shadow_[i];
    if (!known_[i] || s.bg != penBg) return false;
    if (s.fg != kAnyInk && s.fg != penFg) return false;
    if (m.n + g.length[s.ch] > kRewriteMax) return false;
    for (int k = 0; k < g.length[s.ch]; ++k) m.put(g.bytes[s.ch][k]);
  }
  return true;
}

// The shortest of: a move forward, back or by backspaces, or rewriting the
// cells in between where they are ours; an absolute column; horizontal tabs
// to a stop on our screen followed by one of those relative moves.
VtRenderer::Motion VtRenderer::across(const Pos& from, int row, int at, int col) const {
  const int termCol = left_ + col;
  const auto relative = [&](int start) {
    Motion m;
    if (termCol > start) {
      m = csiMotion(termCol - start, 'C');
      Motion text;
      if (start > left_ && rewrite(row, start - left_, col, from.fg, from.bg, text)) keepShorter(m, text);
    } else if (termCol < start) {
      m = csiMotion(start - termCol, 'D');
      if (start - termCol < m.n) m = repeated('\b', start - termCol);
    }
    return m;
  };
  Motion best = relative(at);
  if (termCol == at) return best;
  keepShorter(best, csiMotion(termCol, 'G'));
  if (termCols_ > 0) {
    // Stops stand every kTabWidth columns from the first (as the first frame
    // set them); each tab goes to the next, up to the first at or past the
    // cell. Only the last two can win: a tab fewer costs a longer move.
    int stop = at;
    for (int tabs = 1; stop < termCol && tabs < best.n; ++tabs) {
      stop = (stop - 1) / kTabWidth * kTabWidth + kTabWidth + 1;
      if (stop > left_ + kCols) break;
      if (stop > left_ && stop > termCol - kTabWidth) keepShorter(best, joined(repeated('\t', tabs), relative(stop)));
    }
  }
  return best;
}

// The shortest of: an absolute move; a move along the column (line feeds,
// reverse indexes, up/down sequences or an absolute row) followed by one
// along the row from where the cursor stands; a carriage return or
// next/previous-line sequence followed by a move along the row from its
// first column.
VtRenderer::Motion VtRenderer::bestMove(const Pos& from, int row, int col) const {
  const int fromRow = from.row;
  const int fromCol = from.col;
  Motion best;
  if (fromRow == row && fromCol == col) return best;
  const int termRow = top_ + row;
  const int termCol = left_ + col;
  best.put('\x1b');
  best.put('[');
  if (termRow != 1) putNumber(best, termRow);
  if (termCol != 1) {
    best.put(';');
    putNumber(best, termCol);
  }
  best.put('H');
  if (fromRow < 0) return best;

  const int down = row - fromRow;
  Motion vertical;
  if (down > 0) {
    // Output processing is off: a line feed does not return the carriage.
    vertical = csiMotion(down, 'B');
    if (down < vertical.n) vertical = repeated('\n', down);
  } else if (down < 0) {
    vertical = csiMotion(-down, 'A');
    // A reverse index moves up one line; it would scroll only from the top
    // line, which no move up starts from.
    if (down == -1) vertical = Motion{{'\x1b', 'M'}, 2};
  }
  if (down != 0) keepShorter(vertical, csiMotion(termRow, 'd'));

  const Motion fromStart = across(from, row, 1, col);
  keepShorter(best, joined(joined(repeated('\r', 1), vertical), fromStart));
  if (down != 0) keepShorter(best, joined(csiMotion(down > 0 ? down : -down, down > 0 ? 'E' : 'F'), fromStart));

  // From where the cursor stands, unless it is past the last column (where
  // terminals differ: pending wrap or not).
  if (fromCol > 0 && fromCol <= kCols) keepShorter(best, joined(vertical, across(from, row, left_ + fromCol, col)));
  return best;
}

void VtRenderer::moveTo(int row, int col, std::string& out) {
  const Motion m = bestMove(here(), row, col);
  out.append(m.b, m.n);
  curRow_ = row;
  curCol_ = col;
}

int VtRenderer::penCost(const Pos& from, uint8_t fg, uint8_t bg) const {
  const bool fgChange = fg != kAnyInk && fg != from.fg && from.fg != kSomeInk;
  const bool bgChange = bg != from.bg;
  if (!fgChange && !bgChange) return 0;
  char buf[48];
  return static_cast<int>(writeSgr(buf, fgChange ? fg : -1, bgChange ? bg : -1, mode_));
}

void VtRenderer::setPen(uint8_t fg, uint8_t bg, std::string& out) {
  const bool fgChange = fg != kAnyInk && fg != penFg_;
  const bool bgChange = bg != penBg_;
  if (!fgChange && !bgChange) return;
  char buf[48];
  out.append(buf, writeSgr(buf, fgChange ? fg : -1, bgChange ? bg : -1, mode_));
  if (fgChange) penFg_ = fg;
  penBg_ = bg;
}

void VtRenderer::putGlyph(const Shown& s, std::string& out) {
  const GlyphBytes& g = glyphBytes();
  out.append(g.bytes[s.ch], g.length[s.ch]);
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

void writeFinalScreen(const Cell* cells, int rows, ColorMode mode, Sink sink, void* context) {
  const GlyphBytes& g = glyphBytes();
  char buf[512];
  std::size_t n = 0;
  const auto flushIfNear = [&](std::size_t room) {
    if (n + room > sizeof buf) {
      sink(context, buf, n);
      n = 0;
    }
  };
  for (int row = 0; row < rows && row < kRows; ++row) {
    const Cell* line = cells + row * kCols;
    int last = kCols;
    while (last > 0) {
      const Cell& c = line[last - 1];
      const uint8_t ch = c.ch == 0 ? 32 : c.ch;
      if (!(inkless(ch) && (c.attr & 0x70) == 0)) break;
      --last;
    }
    int penFg = -2;  // -2: the terminal's own colours
    int penBg = -2;
    for (int col = 0; col < last; ++col) {
      const Cell& c = line[col];
      const uint8_t ch = c.ch == 0 ? 32 : c.ch;
      int fg = c.attr & 15;
      int bg = (c.attr >> 4) & 7;
      if (fg == 7 && bg == 0) fg = bg = -2;
      if (inkless(ch) && bg == 0) fg = bg = -2;
      flushIfNear(64);
      if (fg == -2) {
        if (penFg != -2) n += putText(buf + n, "\x1b[0m");
      } else if (fg != penFg || bg != penBg) {
        n += writeSgr(buf + n, fg, bg, mode);
      }
      penFg = fg;
      penBg = bg;
      std::memcpy(buf + n, g.bytes[ch], g.length[ch]);
      n += g.length[ch];
    }
    flushIfNear(8);
    if (penFg != -2) n += putText(buf + n, "\x1b[0m");
    n += putText(buf + n, "\r\n");
  }
  if (n > 0) sink(context, buf, n);
}

}  // namespace gd::term
