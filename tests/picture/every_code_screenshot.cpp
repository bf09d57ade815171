// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the screenshot of a screen that holds every code 0-255, in colours,
// drawn in one built-in font, with the screen's text (UTF-8) and attributes
// beside it, for fonts_pixel_exact.py to check against the font files.
//
//   every_code_screenshot vga|ega|cga|unifont OUT.png OUT.txt
#include <fstream>
#include <iostream>
#include <string>

#include "console/cp437.h"
#include "console/text_screen.h"
#include "frontends/picture/builtin_fonts.h"
#include "frontends/picture/rasterizer.h"
#include "frontends/picture/png_file.h"

int main(int argc, char** argv) {
  using namespace gd;
  if (argc != 4 || !picture::fontNamed(argv[1])) {
    std::cerr << "usage: every_code_screenshot vga|ega|cga|unifont OUT.png OUT.txt\n";
    return 2;
  }
  const picture::GlyphFont& font = picture::builtinFont(*picture::fontNamed(argv[1]));
  TextScreen screen;
  std::string text;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      const int i = (row - 1) * TextScreen::kCols + (col - 1);
      const auto code = static_cast<uint8_t>(i % 256);
      // Every code in a few foreground and background pairs (no blinking).
      const int fg = (i / 256 * 5 + 7) % 16;
      const int bg = (i / 256 * 3) % 8;
      screen.setColor(fg, bg);
      screen.putChar(row, col, code);
      text += cp437::toUtf8(code);
      text += ' ';
      text += "0123456789ABCDEF"[bg];
      text += "0123456789ABCDEF"[fg];
      text += '\n';
    }
  }
  picture::Image image;
  picture::rasterize(screen.cells(), font, true, picture::CursorMark{}, image);
  picture::writePng(image, argv[2]);
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << text;
  out.flush();
  return out ? 0 : 1;
}
