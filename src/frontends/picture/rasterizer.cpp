#include "frontends/picture/rasterizer.h"

namespace gd::picture {

const std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

namespace {

constexpr uint8_t kBlinkBit = 0x80;

Rgb foreground(uint8_t attr) { return kPalette[attr & 0x0F]; }
Rgb background(uint8_t attr) { return kPalette[(attr >> 4) & 0x07]; }

// The pixel rows the cursor covers: the PC's two-line underline near the
// bottom of the cell, or the lower half of the cell in insert mode.
struct Span {
  int first, last;
};
Span cursorRows(CursorShape shape) {
  if (shape == CursorShape::Block) return {kGlyphHeight / 2, kGlyphHeight - 1};
  return {kGlyphHeight - 3, kGlyphHeight - 2};
}

void put(uint8_t* p, Rgb c) {
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

}  // namespace

void rasterizeCell(const TextScreen::Cells& cells, int row, int col, const GlyphFont& font,
                   bool blinkOn, const CursorMark& cursor, Image& out) {
  static const Glyph kBlank{};
  const Cell& cell = cells[static_cast<std::size_t>(row * TextScreen::kCols + col)];
  const Rgb fg = foreground(cell.attr);
  const Rgb bg = background(cell.attr);
  const bool hidden = (cell.attr & kBlinkBit) != 0 && !blinkOn;
  const Glyph& glyph = hidden ? kBlank : font.glyph(cell.ch);
  uint8_t* origin = out.rgb.data() + static_cast<std::size_t>(row * kGlyphHeight) * Image::kPitch +
                    static_cast<std::size_t>(col * kGlyphWidth) * 3;
  for (int y = 0; y < kGlyphHeight; ++y) {
    const unsigned bits = glyph[static_cast<std::size_t>(y)];
    uint8_t* p = origin + static_cast<std::size_t>(y) * Image::kPitch;
    for (int x = 0; x < kGlyphWidth; ++x, p += 3) put(p, (bits & (0x80u >> x)) != 0 ? fg : bg);
  }
  if (cursor.shape == CursorShape::Hidden || cursor.row != row + 1 || cursor.col != col + 1) return;
  const Span span = cursorRows(cursor.shape);
  for (int y = span.first; y <= span.last; ++y) {
    uint8_t* p = origin + static_cast<std::size_t>(y) * Image::kPitch;
    for (int x = 0; x < kGlyphWidth; ++x, p += 3) put(p, fg);
  }
}

void rasterize(const TextScreen::Cells& cells, const GlyphFont& font, bool blinkOn,
               const CursorMark& cursor, Image& out) {
  out.rgb.resize(static_cast<std::size_t>(Image::kPitch) * Image::kHeight);
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int col = 0; col < TextScreen::kCols; ++col) rasterizeCell(cells, row, col, font, blinkOn, cursor, out);
  }
}

bool hasVisibleBlink(const TextScreen::Cells& cells, const GlyphFont& font) {
  for (const Cell& cell : cells) {
    if ((cell.attr & kBlinkBit) == 0) continue;
    if (foreground(cell.attr) == background(cell.attr)) continue;
    for (uint8_t bits : font.glyph(cell.ch)) {
      if (bits != 0) return true;
    }
  }
  return false;
}

}  // namespace gd::picture
