// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "console/text_screen.h"
#include "frontends/picture/builtin_fonts.h"
#include "frontends/picture/rasterizer.h"

namespace gd::picture {
namespace {

// The 9x16 font: a cell wider than a byte.
const GlyphFont& installedFont() { return builtinFont(FontChoice::Vga); }
const int kGlyphWidth = installedFont().width();
const int kGlyphHeight = installedFont().height();

Rgb hex(uint32_t v) {
  return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// The colour of every pixel of one cell (row and column from 1) must be its
// glyph's pixel in `fg`, or `bg`; `glyphCode` chooses whose glyph is expected.
void expectCell(const Image& image, int row, int col, uint8_t glyphCode, Rgb fg, Rgb bg) {
  const Glyph& g = installedFont().glyph(glyphCode);
  int mismatches = 0;
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool set = (g[static_cast<std::size_t>(y)] & (0x8000 >> x)) != 0;
      const Rgb got = image.at((col - 1) * kGlyphWidth + x, (row - 1) * kGlyphHeight + y);
      if (got != (set ? fg : bg)) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0) << "cell " << row << "," << col << " code " << int(glyphCode);
}

TEST(Rasterizer, EveryColourOfThePalette) {
  // The PC text palette, written out independently of the table in the code.
  const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  TextScreen screen;
  for (int c = 0; c < 16; ++c) {
    screen.setColor(c, c % 8);
    screen.locate(3, c + 1);
    screen.print("A");
  }
  Image image;
  rasterize(screen.cells(), installedFont(), true, CursorMark{}, image);
  for (int c = 0; c < 16; ++c) {
    expectCell(image, 3, c + 1, 'A', hex(expected[c]), hex(expected[c % 8]));
  }
  // Untouched cells: a blank in light grey on black shows only black.
  expectCell(image, 1, 1, ' ', hex(0xAAAAAA), hex(0x000000));
  EXPECT_EQ(image.at(image.width - 1, image.height - 1), hex(0x000000));
}

TEST(Rasterizer, BlinkOffShowsOnlyTheBackground) {
  TextScreen screen;
  screen.setColor(16 + 14, 1);  // blinking yellow on blue
  screen.locate(2, 80);
  screen.print("\xDB");
  screen.setColor(14, 1);  // the same, steady
  screen.locate(25, 1);
  screen.print("\xDB");
  const Rgb yellow = hex(0xFFFF55), blue = hex(0x0000AA);
  Image on, off;
  rasterize(screen.cells(), installedFont(), true, CursorMark{}, on);
  rasterize(screen.cells(), installedFont(), false, CursorMark{}, off);
  expectCell(on, 2, 80, 219, yellow, blue);
  expectCell(off, 2, 80, ' ', yellow, blue);
  expectCell(on, 25, 1, 219, yellow, blue);
  expectCell(off, 25, 1, 219, yellow, blue);
}

TEST(Rasterizer, CursorShapesUseTheCellForeground) {
  TextScreen screen;
  screen.setColor(12, 0);
  screen.locate(5, 7);
  screen.print(" ");
  const Rgb red = hex(0xFF5555);
  const struct {
    CursorShape shape;
    int first, last;  // pixel rows covered
  } cases[] = {{CursorShape::Underline, 13, 14}, {CursorShape::Block, 8, 15}};
  for (const auto& c : cases) {
    Image image;
    rasterize(screen.cells(), installedFont(), true, CursorMark{c.shape, 5, 7}, image);
    for (int y = 0; y < kGlyphHeight; ++y) {
      const Rgb want = y >= c.first && y <= c.last ? red : hex(0);
      for (int x = 0; x < kGlyphWidth; ++x) {
        EXPECT_EQ(image.at(6 * kGlyphWidth + x, 4 * kGlyphHeight + y), want) << y;
      }
    }
    // Nothing else changed: the cell to its right is blank.
    expectCell(image, 5, 8, ' ', red, hex(0));
  }
}

// Each step changes the screen, the blink phase or the cursor: the updater
// redraws just the cells that look different, and its picture is always the
// one rasterize() draws.
TEST(Rasterizer, TheUpdaterRedrawsOnlyWhatChanged) {
  using Span = PictureUpdater::Span;
  TextScreen screen;
  screen.locate(3, 5);
  screen.setColor(14 + 16, 1);  // yellow on blue, blinking
  screen.print("AB");
  PictureUpdater updater;
  Image image;
  std::vector<Span> all;
  for (int row = 0; row < TextScreen::kRows; ++row) all.push_back(Span{row, 0, TextScreen::kCols - 1});
  const CursorMark under{CursorShape::Underline, 10, 20};
  const struct {
    const char* what;
    void (*change)(TextScreen&);
    bool blinkOn;
    CursorMark cursor;
    std::vector<Span> spans;
  } steps[] = {
      {"the first picture", [](TextScreen&) {}, true, {}, all},
      {"nothing", [](TextScreen&) {}, true, {}, {}},
      {"two cells of text", [](TextScreen& s) { s.setColor(7, 0); s.locate(7, 40); s.print("x"); s.locate(9, 2); s.print("y"); },
       true, {}, {{6, 39, 39}, {8, 1, 1}}},
      {"the blink phase", [](TextScreen&) {}, false, {}, {{2, 4, 5}}},
      {"a cursor shown", [](TextScreen&) {}, false, under, {{9, 19, 19}}},
      {"the cursor moved", [](TextScreen&) {}, false, CursorMark{CursorShape::Underline, 10, 23}, {{9, 19, 22}}},
  };
  for (const auto& step : steps) {
    step.change(screen);
    const std::vector<Span> spans = updater.update(screen.cells(), installedFont(), step.blinkOn, step.cursor, image);
    EXPECT_EQ(spans, step.spans) << step.what;
    Image whole;
    rasterize(screen.cells(), installedFont(), step.blinkOn, step.cursor, whole);
    EXPECT_TRUE(image.rgb == whole.rgb) << step.what;
  }
  updater.forget();
  EXPECT_EQ(updater.update(screen.cells(), installedFont(), false, under, image), all) << "after forget()";
}

TEST(Rasterizer, VisibleBlinkNeedsAGlyphInAColourOfItsOwn) {
  const struct {
    int fg, bg;
    const char* text;
    bool visible;
  } cases[] = {
      {16 + 7, 0, "A", true},  {16 + 7, 0, " ", false}, {16 + 1, 1, "A", false},
      {7, 0, "A", false},      {16 + 9, 1, "A", true},
  };
  for (const auto& c : cases) {
    TextScreen screen;
    screen.setColor(c.fg, c.bg);
    screen.locate(10, 10);
    screen.print(c.text);
    EXPECT_EQ(hasVisibleBlink(screen.cells(), installedFont()), c.visible)
        << c.fg << "/" << c.bg << " '" << c.text << "'";
  }
}

}  // namespace
}  // namespace gd::picture
