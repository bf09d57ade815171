// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the core's screen that a front end copies on (the window,
// the page's canvas): only the cells whose look changed are drawn again, the
// text cursor blinks in step with the blinking text, and what was drawn comes
// as rectangles of the picture, one for each row's stretch of redrawn cells.
#pragma once
#include <cstdint>
#include <vector>

#include "console/text_screen.h"
#include "frontends/picture/glyph_font.h"
#include "frontends/picture/rasterizer.h"

namespace gd::picture {

class ScreenPresenter {
 public:
  // Part of the picture, in its pixels.
  struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
  };

  explicit ScreenPresenter(const GlyphFont& font) : font_(&font) {}

  // Draws in this font from the next update on, the whole picture anew.
  void setFont(const GlyphFont& font) {
    font_ = &font;
    blinkVersion_ = ~uint64_t{0};
    updater_.forget();
  }

  // Brings the picture up to the screen, in the blink phase given; the
  // rectangles drawn again (all of them the first time).
  const std::vector<Rect>& update(const TextScreen& screen, bool blinkOn, const ScreenCursor& cursor);
  // The picture wants another look at the next blink phase, though the
  // screen may stay as it is: some cell blinks visibly, or the cursor shows.
  bool blinks(const ScreenCursor& cursor) const { return blinking_ || cursor.shape != CursorShape::Hidden; }
  const Image& image() const { return image_; }
  // The next update draws everything (the picture was lost).
  void forget() { updater_.forget(); }

 private:
  const GlyphFont* font_;
  PictureUpdater updater_;
  Image image_;
  std::vector<Rect> rects_;
  uint64_t blinkVersion_ = ~uint64_t{0};  // the screen blinking_ was found for
  bool blinking_ = false;
};

}  // namespace gd::picture
