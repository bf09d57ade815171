// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts the picture is drawn with, compiled in: the PC adapters' ROM fonts
// from fonts-pc (VGA 9x16, EGA 8x14, CGA 8x8) and Unifont's 8x16 glyphs.
// Their tables are made at build time by tools/font_tables from the font
// files, so drawing needs no font file, and the window, the screenshots and
// the web page show the same pixels.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "frontends/picture/glyph_font.h"

namespace gd::picture {

enum class FontChoice { Vga, Ega, Cga, Unifont };

struct FontEntry {
  const char* name;  // as given to --font
  FontChoice choice;
};
constexpr std::array<FontEntry, 4> kFonts = {{
    {"vga", FontChoice::Vga},
    {"ega", FontChoice::Ega},
    {"cga", FontChoice::Cga},
    {"unifont", FontChoice::Unifont},
}};
constexpr FontChoice kDefaultFont = FontChoice::Vga;

std::optional<FontChoice> fontNamed(std::string_view name);

const GlyphFont& builtinFont(FontChoice choice);

// The generated tables: 256 glyphs of the font's height, a row each.
namespace tables {
extern const uint16_t kVga[256 * 16];
extern const uint16_t kEga[256 * 14];
extern const uint16_t kCga[256 * 8];
extern const uint16_t kUnifont[256 * 16];
}  // namespace tables

}  // namespace gd::picture
