// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/vt_sequences.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/pc_palette.h"

namespace gd::term {

// The PC numbers blue before red, ANSI red before blue.
const std::array<uint8_t, 16> kAnsiForPc = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

namespace {

// Writes one side's SGR parameters, without the ESC [ prefix or the final 'm', and returns their
// length. `pc` must be 0..15, as it indexes both tables; true colour gives "38;2;R;G;B" or
// "48;2;R;G;B" from the palette's 0xRRGGBB value.
std::size_t putColour(char* out, int pc, bool background, ColorMode mode) {
  std::size_t n = 0;
  if (mode == ColorMode::TrueColor) {
    const uint32_t rgb = kPcPalette[pc];
    n += putText(out + n, background ? "48;2;" : "38;2;");
    n += putDecimal(out + n, (rgb >> 16) & 0xFF);
    out[n++] = ';';
    n += putDecimal(out + n, (rgb >> 8) & 0xFF);
    out[n++] = ';';
    n += putDecimal(out + n, rgb & 0xFF);
  } else {
    const unsigned ansi = kAnsiForPc[pc];
    // A foreground bright colour uses 90..97. For example, PC 9 maps to ANSI 12, which gives 90 +
    // 12 - 8 = 94.
    const unsigned code = background ? 40 + ansi : (ansi < 8 ? 30 + ansi : 90 + ansi - 8);
    n += putDecimal(out + n, code);
  }
  return n;
}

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
    // No NUL is copied, so length[c] is the only end marker for each glyph.
    std::memcpy(g.bytes[c], s.data(), s.size());
    g.length[c] = static_cast<uint8_t>(s.size());
  }
  return g;
}

}  // namespace

std::size_t putText(char* out, const char* text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return n;
}

// Ten bytes hold every digit of a 32-bit unsigned. The do-while writes "0" for zero.
std::size_t putDecimal(char* out, unsigned value) {
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  // Digits are collected lowest first and reversed here: 255 collects "552" and writes "255".
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

const GlyphBytes& glyphBytes() {
  static const GlyphBytes table = buildGlyphBytes();
  return table;
}

std::size_t writeSgr(char* out, int fg, int bg, ColorMode mode) {
  std::size_t n = putText(out, "\x1b[");
  if (fg >= 0) n += putColour(out + n, fg, false, mode);
  if (bg >= 0) {
    // With both sides at -1 the result is "\x1b[m", which resets all attributes.
    if (fg >= 0) out[n++] = ';';
    n += putColour(out + n, bg, true, mode);
  }
  out[n++] = 'm';
  return n;
}

}  // namespace gd::term
