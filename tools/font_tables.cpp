// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the glyph tables the window, the screenshots and the web page draw
// with: the 256 code-page-437 codes of each built-in font, taken at build time
// from the fonts' own pixels (FreeType rendering the pixel-outline TrueType
// fonts of fonts-pc at their exact pixel size, one font unit grid square a
// pixel; Unifont from its .hex file). Nothing reads a font file at run time,
// and the WebAssembly page compiles the same table.
//
//   font_tables FONT_DIR UNIFONT.hex OUTPUT.cpp
//
// A code whose glyph a font lacks, or a glyph that does not fit its cell, is
// an error (exit status 1): the build stops rather than draw a blank.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "console/cp437.h"
#include "frontends/picture/glyph_font.h"

namespace {

using gd::picture::Glyph;
using gd::picture::GlyphFont;

struct OutlineFont {
  const char* file;  // under FONT_DIR
  int emPixels;      // the size at which one pixel is one square of the design grid
  int width, height; // the cell
};

// The ninth column of the 9-dot cell repeats the eighth for the line-drawing
// codes 0xC0-0xDF, so that frames join across cells; elsewhere it is
// background, as the adapter drew it whatever the font holds there.
Glyph withNinthColumn(uint8_t code, Glyph g) {
  constexpr unsigned kEighth = 0x8000u >> 7;
  constexpr unsigned kNinth = 0x8000u >> 8;
  const bool repeats = code >= 0xC0 && code <= 0xDF;
  for (auto& row : g) {
    row = static_cast<uint16_t>(row & ~kNinth);
    if (repeats && (row & kEighth) != 0) row = static_cast<uint16_t>(row | kNinth);
  }
  return g;
}

std::string codeName(uint8_t code) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "U+%04X (code %u)", static_cast<unsigned>(gd::cp437::toUnicode(code)), code);
  return buf;
}

GlyphFont render(FT_Library library, const std::string& dir, const OutlineFont& f) {
  const std::string path = dir + "/" + f.file;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) throw std::runtime_error("cannot read the font " + path);
  struct Closer {
    FT_Face face;
    ~Closer() { FT_Done_Face(face); }
  } closer{face};
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(f.emPixels)) != 0) {
    throw std::runtime_error(path + ": cannot be set to " + std::to_string(f.emPixels) + " pixels");
  }
  const long ascent = (face->size->metrics.ascender + 32) >> 6;
  const long descent = (-face->size->metrics.descender + 32) >> 6;
  if (ascent + descent != f.height) {
    throw std::runtime_error(path + ": its lines are " + std::to_string(ascent + descent) + " pixels high, not " +
                             std::to_string(f.height));
  }
  GlyphFont font(f.width, f.height);
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<uint8_t>(c);
    const FT_UInt index = FT_Get_Char_Index(face, gd::cp437::toUnicode(code));
    if (index == 0) throw std::runtime_error(path + " has no glyph for " + codeName(code));
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING) !=
            0 ||
        face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
      throw std::runtime_error(path + ": cannot draw the glyph for " + codeName(code));
    }
    if ((face->glyph->advance.x >> 6) != f.width) {
      throw std::runtime_error(path + ": the glyph for " + codeName(code) + " is not " + std::to_string(f.width) +
                               " pixels wide");
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    Glyph g{};
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      for (unsigned x = 0; x < bitmap.width; ++x) {
        const unsigned char byte = bitmap.buffer[static_cast<long>(y) * bitmap.pitch + x / 8];
        if ((byte & (0x80u >> (x % 8))) == 0) continue;
        const long cx = face->glyph->bitmap_left + static_cast<long>(x);
        const long cy = ascent - face->glyph->bitmap_top + static_cast<long>(y);
        if (cx < 0 || cx >= f.width || cy < 0 || cy >= f.height) {
          throw std::runtime_error(path + ": the glyph for " + codeName(code) + " does not fit its cell");
        }
        g[static_cast<std::size_t>(cy)] = static_cast<uint16_t>(g[static_cast<std::size_t>(cy)] | (0x8000u >> cx));
      }
    }
    font.setGlyph(code, g);
  }
  return font;
}

GlyphFont withNinthColumns(const GlyphFont& nine) {
  GlyphFont out(nine.width(), nine.height());
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<uint8_t>(c);
    out.setGlyph(code, withNinthColumn(code, nine.glyph(code)));
  }
  return out;
}

void writeTable(std::ostream& out, const char* name, const GlyphFont& font) {
  out << "const uint16_t " << name << "[256 * " << font.height() << "] = {\n";
  for (int c = 0; c < 256; ++c) {
    out << "   ";
    for (int y = 0; y < font.height(); ++y) {
      char buf[16];
      std::snprintf(buf, sizeof buf, " 0x%04X,", font.glyph(static_cast<uint8_t>(c))[static_cast<std::size_t>(y)]);
      out << buf;
    }
    out << '\n';
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: font_tables FONT_DIR UNIFONT.hex OUTPUT.cpp\n";
    return 2;
  }
  // The 9-dot font: the adapter drew a few letters differently in its 9-dot
  // cell (M, T, V, W...), so the 8-dot font's shapes would not be its own.
  const OutlineFont kVga{"Px_IBM_VGA9.ttf", 16, 9, 16};
  const OutlineFont kEga{"Px_IBM_EGA8.ttf", 16, 8, 14};
  const OutlineFont kCga{"Px_IBM_CGA.ttf", 8, 8, 8};
  try {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType cannot start");
    const GlyphFont vga = withNinthColumns(render(library, argv[1], kVga));
    const GlyphFont ega = render(library, argv[1], kEga);
    const GlyphFont cga = render(library, argv[1], kCga);
    FT_Done_FreeType(library);
    const GlyphFont unifont = GlyphFont::load(argv[2]);

    std::ostringstream text;
    text << "// SPDX-License-Identifier: GPL-3.0-or-later\n"
            "// Generated by tools/font_tables from fonts-pc and Unifont: do not edit.\n"
            "// Each row is one pixel row of a glyph, bit 15 its leftmost pixel.\n"
            "#include \"frontends/picture/builtin_fonts.h\"\n\n"
            "namespace gd::picture::tables {\n\n";
    writeTable(text, "kVga", vga);
    writeTable(text, "kEga", ega);
    writeTable(text, "kCga", cga);
    writeTable(text, "kUnifont", unifont);
    text << "\n}  // namespace gd::picture::tables\n";
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << text.str();
    out.flush();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
  } catch (const std::exception& e) {
    std::cerr << "font_tables: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
