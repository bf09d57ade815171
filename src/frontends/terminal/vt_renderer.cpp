#include "frontends/terminal/vt_renderer.h"

#include <algorithm>
#include <cstring>
#include <optional>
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

void VtRenderer::setOrigin(int top, int left) {
  if (top == top_ && left == left_) return;
  top_ = top;
  left_ = left;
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
  for (std::size_t i = 0; i < want.size(); ++i) {
    want[i] = shown(cells[i], blinkOn);
    if (!known_[i] || !(shadow_[i] == want[i])) ++changed;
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
  // The cells in screen order, or grouped by colour: whichever is shorter.
  if (changed > 0) {
    VtRenderer byPen = *this;
    std::string grouped = body;
    byPen.drawCells(want, true, grouped);
    drawCells(want, false, body);
    if (grouped.size() < body.size()) {
      *this = byPen;
      body.swap(grouped);
    }
  }
  drawCursor(cursor, body);
  if (body.empty()) return;
  if (sync_ && body.size() >= kSyncThreshold) {
    out += "\x1b[?2026h";
    out += body;
    out += "\x1b[?2026l";
  } else {
    out += body;
  }
}

void VtRenderer::drawCells(const std::array<Shown, kRows * kCols>& want, bool byPen, std::string& out) {
  std::vector<int> pending;
  for (int i = 0; i < kRows * kCols; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (!known_[u] || !(shadow_[u] == want[u])) pending.push_back(i);
  }
  const auto draw = [&](int i) {
    const auto u = static_cast<std::size_t>(i);
    const int row = i / kCols + 1;
    const int col = i % kCols + 1;
    moveTo(row, col, out);
    setPen(want[u].fg, want[u].bg, out);
    putGlyph(want[u], out);
    shadow_[u] = want[u];
    known_[u] = true;
    // After the last column terminals differ (pending wrap or not), so
    // only a carriage return or an absolute move is trusted from there.
    curCol_ = col + 1;
  };
  if (!byPen) {
    for (int i : pending) draw(i);
    return;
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
}

void VtRenderer::clearInBlack(std::string& out) {
  if (top_ == 0 && left_ == 0) {
    // The erase takes the pen's background (every terminal we speak to does).
    if (clearFirst_) {
      out += "\x1b[0m";  // whatever attributes were left on
      penFg_ = penBg_ = -1;
    }
    setPen(kAnyInk, 0, out);
    out += "\x1b[H\x1b[2J";
    curRow_ = curCol_ = 1;
  } else {
    // Centred in a larger window: the surround keeps the terminal's own
    // colours, our 80x25 is erased row by row in black.
    if (clearFirst_) {
      out += "\x1b[0m\x1b[H\x1b[2J";
      penFg_ = penBg_ = -1;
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

int VtRenderer::eraseRun(const std::array<Shown, kRows * kCols>& want, int row, int col,
                         std::string& out) {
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

// The bytes that rewrite the cells from fromCol up to toCol as they stand,
// which moves the cursor there too; none when a cell is unknown or needs
// another pen.
std::optional<std::string> VtRenderer::rewrite(int row, int fromCol, int toCol) const {
  if (penBg_ < 0) return std::nullopt;
  const GlyphBytes& g = glyphBytes();
  const std::size_t base = static_cast<std::size_t>((row - 1) * kCols);
  std::string text;
  for (int col = fromCol; col < toCol; ++col) {
    const std::size_t i = base + static_cast<std::size_t>(col - 1);
    const Shown& s = shadow_[i];
    if (!known_[i] || s.bg != penBg_) return std::nullopt;
    if (s.fg != kAnyInk && s.fg != penFg_) return std::nullopt;
    text.append(g.bytes[s.ch], g.length[s.ch]);
    if (text.size() > 8) return std::nullopt;  // longer than any move
  }
  return text;
}

namespace {

std::string csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) appendNumber(s, n);
  s += final;
  return s;
}

void keepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// Along a column: line feeds (output processing is off, so they do not
// return the carriage), or the cursor up/down sequences.
std::string verticalMove(int from, int to) {
  if (to == from) return {};
  if (to < from) return csi(from - to, 'A');
  std::string best = csi(to - from, 'B');
  if (to - from < static_cast<int>(best.size())) best.assign(static_cast<std::size_t>(to - from), '\n');
  return best;
}

}  // namespace

void VtRenderer::moveTo(int row, int col, std::string& out) {
  if (curRow_ == row && curCol_ == col) return;
  const int termRow = top_ + row;
  const int termCol = left_ + col;
  std::string best = "\x1b[";
  if (termRow != 1 || termCol != 1) appendNumber(best, termRow);
  if (termCol != 1) {
    best += ';';
    appendNumber(best, termCol);
  }
  best += 'H';
  if (curRow_ > 0) {
    const std::string vertical = verticalMove(curRow_, row);
    // From the start of the terminal's row.
    std::string fromStart(1, '\r');
    fromStart += vertical;
    if (termCol > 1) {
      std::string across = csi(termCol - 1, 'C');
      keepShorter(across, csi(termCol, 'G'));
      fromStart += across;
    }
    keepShorter(best, fromStart);
    // From where the cursor is, unless it stands past the last column.
    if (curCol_ > 0 && curCol_ <= kCols) {
      std::string across;
      if (col > curCol_) {
        across = csi(col - curCol_, 'C');
        if (vertical.empty()) {
          if (auto text = rewrite(row, curCol_, col)) keepShorter(across, *text);
        }
      } else if (col < curCol_) {
        across = csi(curCol_ - col, 'D');
        if (curCol_ - col < static_cast<int>(across.size())) {
          across.assign(static_cast<std::size_t>(curCol_ - col), '\b');
        }
      }
      if (col != curCol_) keepShorter(across, csi(termCol, 'G'));
      std::string fromHere = vertical;
      fromHere += across;
      keepShorter(best, std::move(fromHere));
    }
  }
  out += best;
  curRow_ = row;
  curCol_ = col;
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
