// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "console/text_screen.h"
#include "frontends/picture/builtin_fonts.h"
#include "frontends/picture/rasterizer.h"
#include "frontends/picture/screen_presenter.h"

namespace gd::picture {
namespace {

// Each step changes the screen, the blink phase or the cursor: the presenter
// gives the redrawn cells as pixel rectangles, shows the cursor only in the
// blink's on phase, keeps the picture rasterize() draws, and says whether
// another blink phase would change anything (for a new screen, not the last).
TEST(ScreenPresenter, RectanglesCursorInTheBlinkAndBlinkCache) {
  using Rect = ScreenPresenter::Rect;
  const GlyphFont& font = builtinFont(FontChoice::Vga);
  const int w = font.width(), h = font.height();
  TextScreen screen;
  screen.locate(3, 5);
  screen.setColor(14 + 16, 1);  // yellow on blue, blinking
  screen.print("AB");
  ScreenPresenter presenter(font);
  std::vector<Rect> all;
  for (int row = 0; row < TextScreen::kRows; ++row) all.push_back(Rect{0, row * h, TextScreen::kCols * w, h});
  const ScreenCursor under{CursorShape::Underline, 10, 20};
  const struct {
    const char* what;
    void (*change)(TextScreen&);
    bool blinkOn;
    ScreenCursor cursor;
    std::vector<Rect> rects;
    bool blinks;
  } steps[] = {
      {"the first picture", [](TextScreen&) {}, true, {}, all, true},
      {"blink off, a cursor that waits for the on phase", [](TextScreen&) {}, false, under, {{4 * w, 2 * h, 2 * w, h}},
       true},
      {"blink on, the cursor with it", [](TextScreen&) {}, true, under, {{4 * w, 2 * h, 2 * w, h}, {19 * w, 9 * h, w, h}},
       true},
      {"the blinking text written over, the cursor gone",
       [](TextScreen& s) {
         s.setColor(7, 0);
         s.locate(3, 5);
         s.print("AB");
       },
       true, {}, {{4 * w, 2 * h, 2 * w, h}, {19 * w, 9 * h, w, h}}, false},
      {"nothing blinks, a cursor shows", [](TextScreen&) {}, false, under, {}, true},
  };
  for (const auto& step : steps) {
    step.change(screen);
    EXPECT_EQ(presenter.update(screen, step.blinkOn, step.cursor), step.rects) << step.what;
    EXPECT_EQ(presenter.blinks(step.cursor), step.blinks) << step.what;
    Image whole;
    rasterize(screen.cells(), font, step.blinkOn, step.blinkOn ? step.cursor : ScreenCursor{}, whole);
    EXPECT_TRUE(presenter.image().rgb == whole.rgb) << step.what;
  }
  presenter.forget();
  EXPECT_EQ(presenter.update(screen, true, {}), all) << "after forget()";
}

}  // namespace
}  // namespace gd::picture
