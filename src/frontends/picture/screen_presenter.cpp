// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/picture/screen_presenter.h"

namespace gd::picture {

const std::vector<ScreenPresenter::Rect>& ScreenPresenter::update(const TextScreen& screen, bool blinkOn,
                                                                  const ScreenCursor& cursor) {
  // Whether anything blinks visibly is found once for each screen version.
  if (screen.version() != blinkVersion_) {
    // setFont sets blinkVersion_ to all ones, so the next update computes this again for the new
    // font.
    blinking_ = hasVisibleBlink(screen.cells(), *font_);
    blinkVersion_ = screen.version();
  }
  rects_.clear();
  // In the blink-off phase a default cursor is passed, so the cursor blinks in step with the text.
  for (const auto& span : updater_.update(screen.cells(), *font_, blinkOn, blinkOn ? cursor : ScreenCursor{}, image_)) {
    // Turns cell spans into pixel rectangles: row 2, columns 3..5 in a 9x16 font gives x 27, y 32,
    // width 27, height 16.
    rects_.push_back(Rect{span.firstCol * font_->width(), span.row * font_->height(),
                          (span.lastCol - span.firstCol + 1) * font_->width(), font_->height()});
  }
  return rects_;
}

}  // namespace gd::picture
