// SPDX-License-Identifier: GPL-3.0-or-later
// The 8x16 glyphs of the 256 code-page-437 codes, taken from a font in the
// .hex format (one glyph a line: "263A:" and 32 hex digits for an 8x16 glyph,
// 64 for a 16x16 one).
#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

namespace gd::picture {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// Row 0 is the top; bit 7 of a row is its leftmost pixel.
using Glyph = std::array<uint8_t, kGlyphHeight>;

// The font file cannot be read, is malformed, or lacks a glyph we need; what()
// names the file (and the line or the character).
struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class GlyphFont {
 public:
  static constexpr const char* kDefaultPath = "/usr/share/unifont/unifont.hex";

  // Reads the glyphs of the 256 codes; throws FontError.
  static GlyphFont load(const std::string& path);
  // The same from a stream; `name` is what errors call it.
  static GlyphFont parse(std::istream& in, const std::string& name);

  const Glyph& glyph(uint8_t code) const { return glyphs_[code]; }

  // Writes these glyphs in the same format, 8x16 each, one line per code
  // point the 256 codes use: a small font of just what the screen draws.
  void writeHex(std::ostream& out) const;

 private:
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace gd::picture
