// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the 80x25 cell store as an RGB picture of 80x25 glyph cells (720x400
// in the 9x16 VGA font) in the PC text palette, with the blink phase and the
// text cursor given by the caller.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "console/host.h"
#include "console/text_screen.h"
#include "frontends/picture/glyph_font.h"

namespace gd::picture {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The sixteen text colours, 0 black to 15 white.
extern const std::array<Rgb, 16> kPalette;

// Tightly packed RGB, three bytes a pixel, rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  int pitch() const { return width * 3; }
  // Makes the picture width x height (its pixels are then undefined).
  void resize(int w, int h) {
    width = w;
    height = h;
    rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  }
  Rgb at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The size of the screen's picture in this font.
inline int screenWidth(const GlyphFont& font) { return TextScreen::kCols * font.width(); }
inline int screenHeight(const GlyphFont& font) { return TextScreen::kRows * font.height(); }

// Where the text cursor is drawn (row and column counted from 1).
using CursorMark = ScreenCursor;

// blinkOn: blinking cells show their glyph; otherwise only their background.
void rasterize(const TextScreen::Cells& cells, const GlyphFont& font, bool blinkOn,
               const CursorMark& cursor, Image& out);

// Keeps a picture of the screen up to date by redrawing only the cells whose
// look changed since the last update: their text or colours, the blink phase
// of blinking cells, the cursor's cell. The result is the same picture as
// rasterize() draws; the spans say which cells were redrawn, so a front end
// that copies the picture on can copy only those.
class PictureUpdater {
 public:
  // Cells row, firstCol to lastCol (0-based, inclusive) were redrawn.
  struct Span {
    int row, firstCol, lastCol;
    bool operator==(const Span&) const = default;
  };
  const std::vector<Span>& update(const TextScreen::Cells& cells, const GlyphFont& font, bool blinkOn,
                                  const CursorMark& cursor, Image& out);
  // The next update redraws everything (the picture was lost).
  void forget() { drawn_ = false; }

 private:
  std::vector<Span> spans_;
  bool drawn_ = false;
  TextScreen::Cells shown_{};
  bool blinkOn_ = true;
  CursorMark cursor_{};
};

// Whether the blink phase changes anything on this screen: some blinking cell
// has a pixel of its glyph set in a foreground unlike its background.
bool hasVisibleBlink(const TextScreen::Cells& cells, const GlyphFont& font);

}  // namespace gd::picture
