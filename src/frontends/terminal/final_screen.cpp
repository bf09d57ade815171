// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/final_screen.h"

#include <cstring>

namespace gd::term {

void writeFinalScreen(const Cell* cells, int rows, ColorMode mode, Sink sink, void* context) {
  constexpr int kCols = TextScreen::kCols;
  const GlyphBytes& g = glyphBytes();
  char buf[512];
  std::size_t n = 0;
  const auto flushIfNear = [&](std::size_t room) {
    if (n + room > sizeof buf) {
      sink(context, buf, n);
      n = 0;
    }
  };
  for (int row = 0; row < rows && row < TextScreen::kRows; ++row) {
    const Cell* line = cells + row * kCols;
    // Trailing cells with no ink on background 0 are dropped; a character 0 counts as a space.
    int last = kCols;
    while (last > 0) {
      const Cell& c = line[last - 1];
      const uint8_t ch = c.ch == 0 ? 32 : c.ch;
      if (!(inkless(ch) && c.background() == 0)) break;
      --last;
    }
    // An SGR is written only when the colours change, and a reset only when leaving explicit
    // colours.
    int penFg = -2;  // -2: the terminal's own colours
    int penBg = -2;
    for (int col = 0; col < last; ++col) {
      const Cell& c = line[col];
      const uint8_t ch = c.ch == 0 ? 32 : c.ch;
      int fg = c.foreground();
      int bg = c.background();
      if (fg == 7 && bg == 0) fg = bg = -2;
      if (inkless(ch) && bg == 0) fg = bg = -2;
      // Before each cell, leaves room for an SGR sequence and the glyph's bytes.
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
    // Makes room for the reset and the CR LF that end the line, so the next line starts in the
    // terminal's own colours.
    flushIfNear(8);
    if (penFg != -2) n += putText(buf + n, "\x1b[0m");
    n += putText(buf + n, "\r\n");
  }
  // Sends whatever is left after the last row.
  if (n > 0) sink(context, buf, n);
}

}  // namespace gd::term
