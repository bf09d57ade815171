// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/picture/builtin_fonts.h"

namespace gd::picture {
namespace {

// Glyph c's rows sit at rows[c * height] to rows[c * height + height - 1]. setGlyph then clears
// the bits past the cell's width, so a 9-wide VGA row keeps only bits 15 to 7.
GlyphFont fromTable(int width, int height, const uint16_t* rows) {
  GlyphFont font(width, height);
  for (int c = 0; c < 256; ++c) {
    Glyph g{};
    for (int y = 0; y < height; ++y) g[static_cast<std::size_t>(y)] = rows[c * height + y];
    font.setGlyph(static_cast<uint8_t>(c), g);
  }
  return font;
}

}  // namespace

// An exact, case-sensitive match against the names in kFonts; any other name, the empty one
// included, gives nullopt.
std::optional<FontChoice> fontNamed(std::string_view name) {
  for (const FontEntry& f : kFonts) {
    if (name == f.name) return f.choice;
  }
  return std::nullopt;
}

// The four statics are built once, in order, the first time any font is asked for. Unifont is also
// what falls out of the switch.
const GlyphFont& builtinFont(FontChoice choice) {
  static const GlyphFont vga = fromTable(9, 16, tables::kVga);
  static const GlyphFont ega = fromTable(8, 14, tables::kEga);
  static const GlyphFont cga = fromTable(8, 8, tables::kCga);
  static const GlyphFont unifont = fromTable(8, 16, tables::kUnifont);
  switch (choice) {
    case FontChoice::Vga: return vga;
    case FontChoice::Ega: return ega;
    case FontChoice::Cga: return cga;
    case FontChoice::Unifont: break;
  }
  return unifont;
}

}  // namespace gd::picture
