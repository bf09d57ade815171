// SPDX-License-Identifier: GPL-3.0-or-later
// The glyphs of the 256 code-page-437 codes in one cell size (up to 16x16
// pixels). Fonts in the .hex format (one glyph a line: "263A:" and 32 hex
// digits for an 8x16 glyph, 64 for a 16x16 one) can be read as 8x16 fonts.
#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

namespace gd::picture {

constexpr int kMaxGlyphWidth = 16;
constexpr int kMaxGlyphHeight = 16;

// Row 0 is the top; bit 15 of a row is its leftmost pixel. Rows and columns
// beyond the font's cell are clear.
using Glyph = std::array<uint16_t, kMaxGlyphHeight>;

// The font file cannot be read, is malformed, or lacks a glyph we need; what()
// names the file (and the line or the character).
struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class GlyphFont {
 public:
  static constexpr const char* kDefaultPath = "/usr/share/unifont/unifont.hex";

  // A font of blank glyphs in cells of width x height pixels.
  GlyphFont(int width, int height);

  // Reads the glyphs of the 256 codes of an 8x16 .hex font; throws FontError.
  static GlyphFont load(const std::string& path);
  // The same from a stream; `name` is what errors call it.
  static GlyphFont parse(std::istream& in, const std::string& name);

  int width() const { return width_; }
  int height() const { return height_; }
  const Glyph& glyph(uint8_t code) const { return glyphs_[code]; }
  // Keeps only the part of `g` inside the cell.
  void setGlyph(uint8_t code, const Glyph& g);

  // Writes the glyphs of an 8x16 font in the same format, one line per code
  // point the 256 codes use: a small font of just what the screen draws.
  void writeHex(std::ostream& out) const;

 private:
  int width_;
  int height_;
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace gd::picture
