// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the web page's glyph atlas: the 8x16 glyphs of the 256 code-page-437
// codes, read from the same font the window draws with and written as a small
// font of the same format (a few kilobytes instead of the whole font).
//
//   glyph_atlas FONT.hex OUTPUT.hex
#include <fstream>
#include <iostream>

#include "frontends/picture/glyph_font.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: glyph_atlas FONT.hex OUTPUT.hex\n";
    return 2;
  }
  try {
    const gd::picture::GlyphFont font = gd::picture::GlyphFont::load(argv[1]);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    font.writeHex(out);
    out.flush();
    if (!out) {
      std::cerr << "glyph_atlas: cannot write " << argv[2] << "\n";
      return 1;
    }
  } catch (const gd::picture::FontError& e) {
    std::cerr << "glyph_atlas: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
