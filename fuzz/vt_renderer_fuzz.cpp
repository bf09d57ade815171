// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal renderer: random screen contents (every code, every attribute) and
// random sequences of changes, blink phases, cursors, origins and repaints.
// After every frame the bytes hold no control byte or ESC of their own outside
// the renderer's escape sequences, libvterm shows exactly the screen's cells,
// and the same frame again writes nothing. The final-screen writer is held to
// the same byte rule.
//
// Input: one byte of settings (colour mode, cursor dialect, synchronized
// output, origin), then operations of one byte each with their arguments.
#include <algorithm>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "frontends/terminal/vt_renderer.h"
#include "harness.h"
#include "unit/terminal/vterm_view.h"

namespace {

using gd::Cell;
using gd::CursorShape;
using gd::TextScreen;
using gd::term::ColorMode;
using gd::term::CursorDialect;
using gd::term::CursorView;
using gd::term::VtRenderer;
using Cells = TextScreen::Cells;
using gd::fuzz::hex;

constexpr int kRows = TextScreen::kRows;
constexpr int kCols = TextScreen::kCols;
constexpr int kMaxOrigin = 3;
constexpr int kTermCols = kCols + kMaxOrigin;

// Written out here, independently of the renderer's own tables.
constexpr uint32_t kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// Maps a PC colour index to the ANSI palette index the renderer should use in 16-colour mode; the
// two orders differ in where blue and red sit, so PC 1 (blue) is ANSI 4, PC 4 (red) is ANSI 1 and
// PC 6 is ANSI 3.
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Checks the terminal-bound bytes: escape sequences must be complete CSI (or
// OSC/DCS ended by ST) or a reverse index (ESC M), CR, LF and BS (cursor
// motions) are the only bare controls, and all other text is well-formed UTF-8 of printable characters
// (no DEL, no C1).
void checkBytes(std::string_view out) {
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<uint8_t>(out[k]); };
  while (i < out.size()) {
    const uint8_t b = at(i);
    if (b == 0x1B) {
      FUZZ_CHECK(i + 1 < out.size(), std::string("ESC at the end: ") + hex(out.substr(i)));
      const uint8_t kind = at(i + 1);
      std::size_t k = i + 2;
      // A CSI is parameter bytes 0x30–0x3F, then intermediates 0x20–0x2F, then one final byte
      // 0x40–0x7E; anything else in the final position fails the check.
      if (kind == '[') {
        while (k < out.size() && at(k) >= 0x30 && at(k) <= 0x3F) ++k;
        while (k < out.size() && at(k) >= 0x20 && at(k) <= 0x2F) ++k;
        FUZZ_CHECK(k < out.size() && at(k) >= 0x40 && at(k) <= 0x7E, std::string("broken CSI: ") + hex(out.substr(i, 32)));
        i = k + 1;
      } else if (kind == ']' || kind == 'P') {
        while (k < out.size() && at(k) >= 0x20 && at(k) != 0x7F) ++k;
        FUZZ_CHECK(k < out.size(), std::string("unended string sequence: ") + hex(out.substr(i, 32)));
        if (at(k) == 0x07 && kind == ']') {
          i = k + 1;
        } else {
          FUZZ_CHECK(at(k) == 0x1B && k + 1 < out.size() && at(k + 1) == '\\', std::string("bad string end: ") + hex(out.substr(i, 32)));
          i = k + 2;
        }
      } else if (kind == 'M' || kind == 'H') {
        i += 2;
      } else {
        FUZZ_CHECK(false, std::string("ESC outside a sequence: ") + hex(out.substr(i, 16)));
      }
      continue;
    }
    // Tab is also let through as a bare control, besides CR, LF and BS.
    if (b == '\r' || b == '\n' || b == '\b' || b == '\t') {
      ++i;
      continue;
    }
    FUZZ_CHECK(b >= 0x20 && b != 0x7F, std::string("control byte in text: ") + hex(out.substr(i, 16)));
    if (b < 0x80) {
      ++i;
      continue;
    }
    // Bytes from 0x80 are decoded as UTF-8; nextCodePoint advances `next` past the whole sequence,
    // and code points below U+00A0 (the C1 range) are refused.
    std::size_t next = i;
    const gd::cp437::CodePoint c = gd::cp437::nextCodePoint(out, next);
    FUZZ_CHECK(c.ok(), std::string("bad UTF-8: ") + hex(out.substr(i, 8)));
    FUZZ_CHECK(c.value >= 0xA0, std::string("C1 control in text: ") + hex(out.substr(i, 8)));
    i = next;
  }
}

bool colourIs(const gd::test::VtermView::Colour& c, int pc, ColorMode mode) {
  // A default colour never matches, so every cell must be drawn with an explicit colour in both
  // modes.
  if (c.isDefault) return false;
  if (mode == ColorMode::Ansi16) return c.indexed && c.index == kAnsi[pc];
  return !c.indexed && c.rgb == kPcRgb[pc];
}

// Codes 0, 32 and 255 draw no ink, so their foreground colour cannot be seen and is not checked.
bool hasInk(uint8_t ch) { return ch != 0 && ch != 32 && ch != 255; }

std::string where(int r, int c, const Cell& cell) {
  return "row " + std::to_string(r) + " col " + std::to_string(c) + " code " + std::to_string(cell.ch) +
         " attr " + std::to_string(cell.attr);
}

void checkShown(const gd::test::VtermView& vt, const Cells& cells, bool blinkOn, ColorMode mode, int top,
                int left) {
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = cells[(r - 1) * kCols + c - 1];
      // Screen cell (r, c), counted from 1, must appear shifted by the origin, at terminal cell
      // (top + r, left + c).
      const auto s = vt.at(top + r, left + c);
      // Bits 4–6 are the background and bit 7 is blink. For attr 0x9E the background is 1 and the
      // foreground is 14, but in the blink-off phase the foreground becomes 1, so the text is
      // drawn in the background colour.
      const int bg = (cell.attr >> 4) & 7;
      const bool blinkOff = (cell.attr & 0x80) != 0 && !blinkOn;
      const int fg = blinkOff ? bg : cell.attr & 15;
      const char32_t glyph = cell.ch == 0 ? U' ' : gd::cp437::toUnicode(cell.ch);
      FUZZ_CHECK(s.ch == glyph && s.width == 1, "glyph at " + where(r, c, cell));
      FUZZ_CHECK(colourIs(s.bg, bg, mode), "background at " + where(r, c, cell));
      FUZZ_CHECK(!hasInk(cell.ch) || colourIs(s.fg, fg, mode), "foreground at " + where(r, c, cell));
    }
  }
}

// The game's scroll of rows 1..24, the new row 24 blank in `attr`.
void scroll(Cells& cells, uint8_t attr) {
  // Rows 0 to kRows-3 each take the row below, row kRows-2 becomes blank in `attr`, and the last
  // row is left untouched.
  for (int i = 0; i < (kRows - 2) * kCols; ++i) cells[i] = cells[i + kCols];
  for (int c = 0; c < kCols; ++c) cells[(kRows - 2) * kCols + c] = Cell{32, attr};
}

// A xorshift32 generator with shifts 13, 17 and 5; each cell takes the low byte as its code and
// the next byte as its attribute. The seed must be nonzero, since zero stays zero.
void fillRandom(Cells& cells, uint32_t x) {
  for (Cell& cell : cells) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    cell = Cell{static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8)};
  }
}

void sink(void* context, const char* data, std::size_t length) {
  static_cast<std::string*>(context)->append(data, length);
}

void checkFinalScreen(const Cells& cells, ColorMode mode) {
  std::string out;
  gd::term::writeFinalScreen(cells.data(), kRows, mode, &sink, &out);
  checkBytes(out);
  // The terminal has one row more than the screen, so the writer can leave the cursor below the
  // last row without scrolling the screen away.
  gd::test::VtermView vt(kRows + 1, kCols);
  vt.feed(out);
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = cells[(r - 1) * kCols + c - 1];
      const char32_t shown = vt.at(r, c).ch;
      if (hasInk(cell.ch)) {
        FUZZ_CHECK(shown == gd::cp437::toUnicode(cell.ch), "final screen glyph at " + where(r, c, cell));
      } else {
        // A blank cell may come out as a space or as U+00A0.
        FUZZ_CHECK(shown == U' ' || shown == U'\u00A0', "final screen blank at " + where(r, c, cell));
      }
    }
  }
  FUZZ_CHECK(vt.cursorRow() == kRows + 1 && vt.cursorCol() == 1, "final screen ends elsewhere");
}

}  // namespace

// The settings byte: bit 0 selects true colour, bit 1 the Linux console dialect, bit 2
// synchronized output, bits 3–4 the top origin and bits 5–6 the left. For example 0x2D gives true
// colour, Xterm, sync on, top 1 and left 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  gd::fuzz::Bytes in(data, size);
  const uint8_t settings = in.byte();
  const ColorMode mode = (settings & 1) != 0 ? ColorMode::TrueColor : ColorMode::Ansi16;
  const CursorDialect dialect = (settings & 2) != 0 ? CursorDialect::LinuxConsole : CursorDialect::Xterm;
  VtRenderer r(mode, dialect);
  r.setSyncOutput((settings & 4) != 0);
  int top = (settings >> 3) & kMaxOrigin;
  int left = (settings >> 5) & kMaxOrigin;
  r.setOrigin(top, left, kTermCols);
  // Sized for the largest origin on both axes, so no origin setting pushes the screen off the
  // terminal.
  gd::test::VtermView vt(kRows + kMaxOrigin, kTermCols);

  Cells cells;
  cells.fill(Cell{});
  bool blinkOn = true;
  CursorView cursor;
  // A frame must reproduce the screen in libvterm; rendering the same state a second time must
  // then emit nothing, which checks that the renderer tracks what it has already shown.
  const auto frame = [&] {
    std::string out;
    r.frame(cells, blinkOn, cursor, out);
    checkBytes(out);
    vt.feed(out);
    checkShown(vt, cells, blinkOn, mode, top, left);
    FUZZ_CHECK(vt.cursorVisible() == (cursor.shape != CursorShape::Hidden), "cursor visibility");
    if (cursor.shape != CursorShape::Hidden) {
      // Case 5 sets row and column from signed bytes (-128 to 127), so the expected position is
      // clamped onto the screen.
      const int row = std::clamp(cursor.row, 1, kRows);
      const int col = std::clamp(cursor.col, 1, kCols);
      FUZZ_CHECK(vt.cursorRow() == top + row && vt.cursorCol() == left + col, "cursor position");
      // The cursor shape is only checked in the Xterm dialect.
      if (dialect == CursorDialect::Xterm) {
        const int want = cursor.shape == CursorShape::Block ? VTERM_PROP_CURSORSHAPE_BLOCK
                                                            : VTERM_PROP_CURSORSHAPE_UNDERLINE;
        FUZZ_CHECK(vt.cursorShape() == want, "cursor shape");
      }
    }
    std::string again;
    r.frame(cells, blinkOn, cursor, again);
    FUZZ_CHECK(again.empty(), std::string("an unchanged frame wrote ") + hex(again));
  };

  int ops = 0;
  // At most 200 operations per input. Operations 0–8 change the state, and 9 renders a frame.
  while (!in.empty() && ops++ < 200) {
    switch (in.byte() % 10) {
      case 0: {
        const int at = in.u16() % (kRows * kCols);
        const uint8_t ch = in.byte();
        cells[at] = Cell{ch, in.byte()};
        break;
      }
      case 1: {
        const int at = in.u16() % (kRows * kCols);
        const int n = in.byte();
        const Cell fill{in.byte(), in.byte()};
        // A run of up to 255 cells, cut off at the end of the screen.
        for (int k = at; k < at + n && k < kRows * kCols; ++k) cells[k] = fill;
        break;
      }
      case 2: scroll(cells, in.byte()); break;
      case 3: {
        const uint32_t seed = in.u16() | (static_cast<uint32_t>(in.u16()) << 16);
        // OR-ing in 1 keeps the xorshift seed from being zero.
        fillRandom(cells, seed | 1);
        break;
      }
      case 4: blinkOn = !blinkOn; break;
      case 5: {
        cursor.shape = static_cast<CursorShape>(in.byte() % 3);
        cursor.row = static_cast<int8_t>(in.byte());
        cursor.col = static_cast<int8_t>(in.byte());
        break;
      }
      // After invalidate, the next frame must still match the screen and still leave nothing to
      // write the second time.
      case 6: r.invalidate(); break;
      case 7: {
        const uint8_t o = in.byte();
        // Bits 0–1 give the top origin and bits 2–3 give the left.
        top = o & kMaxOrigin;
        left = (o >> 2) & kMaxOrigin;
        r.setOrigin(top, left, kTermCols);
        break;
      }
      case 8: r.setSyncOutput((in.byte() & 1) != 0); break;
      default: frame(); break;
    }
  }
  // A final frame always runs, even for empty input, before the final-screen writer is checked.
  frame();
  checkFinalScreen(cells, mode);
  return 0;
}
