// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/picture/rasterizer.h"

#include <algorithm>

#include "console/pc_palette.h"

namespace gd::picture {

// Each kPcPalette entry is 0xRRGGBB, split here into its three bytes. The palette is built once,
// during static initialization.
const std::array<Rgb, 16> kPalette = [] {
  std::array<Rgb, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const uint32_t rgb = kPcPalette[i];
    palette[i] = Rgb{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
  }
  return palette;
}();

namespace {

Rgb foreground(const Cell& cell) { return kPalette[cell.foreground()]; }
Rgb background(const Cell& cell) { return kPalette[cell.background()]; }

// The pixel rows the cursor covers: the PC's two-line underline near the
// bottom of the cell, or the lower half of the cell in insert mode.
struct Span {
  int first, last;
};
// Worked numbers: for a height of 16, Block covers rows 8 to 15 and the underline covers rows 13
// and 14; for a height of 8, rows 4 to 7 and rows 5 and 6. Hidden never gets here, because
// cursorCell returns -1 for it first.
Span cursorRows(CursorShape shape, int height) {
  if (shape == CursorShape::Block) return {height / 2, height - 1};
  return {height - 3, height - 2};
}

void put(uint8_t* p, Rgb c) {
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

// The cell at `row`, `col` (from 0) as the blink phase shows it.
void drawCell(const TextScreen::Cells& cells, const GlyphFont& font, bool blinkOn, int row, int col, Image& out) {
  // A blinking cell in its off phase is drawn with this empty glyph, which leaves the whole cell
  // in the background colour.
  static const Glyph kBlank{};
  const Cell& cell = cells[static_cast<std::size_t>(row * TextScreen::kCols + col)];
  const Rgb fg = foreground(cell);
  const Rgb bg = background(cell);
  const bool hidden = cell.blinks() && !blinkOn;
  const Glyph& glyph = hidden ? kBlank : font.glyph(cell.ch);
  const int w = font.width();
  const int h = font.height();
  const auto pitch = static_cast<std::size_t>(out.pitch());
  // The cell's top-left byte lies row*h pixel rows down and col*w pixels across, 3 bytes to a
  // pixel.
  uint8_t* origin = out.rgb.data() + static_cast<std::size_t>(row * h) * pitch + static_cast<std::size_t>(col * w) * 3;
  for (int y = 0; y < h; ++y) {
    const unsigned bits = glyph[static_cast<std::size_t>(y)];
    uint8_t* p = origin + static_cast<std::size_t>(y) * pitch;
    // Column x tests bit 15 - x, so a cell can be up to 16 pixels wide.
    for (int x = 0; x < w; ++x, p += 3) put(p, (bits & (0x8000u >> x)) != 0 ? fg : bg);
  }
}

// The index of the cell the cursor is drawn on, or -1 when it is not drawn.
int cursorCell(const CursorMark& cursor) {
  // The cursor's row and col count from 1. A position off the screen is treated like a hidden
  // cursor.
  if (cursor.shape == CursorShape::Hidden || cursor.row < 1 || cursor.row > TextScreen::kRows ||
      cursor.col < 1 || cursor.col > TextScreen::kCols) {
    return -1;
  }
  return (cursor.row - 1) * TextScreen::kCols + (cursor.col - 1);
}

// Paints the cursor rows across the full cell width in the foreground colour of the cell beneath.
// It overwrites what drawCell drew, so it must run after the cell is drawn.
void drawCursor(const TextScreen::Cells& cells, const GlyphFont& font, const CursorMark& cursor, Image& out) {
  if (cursorCell(cursor) < 0) return;
  const Cell& under = cells[static_cast<std::size_t>(cursorCell(cursor))];
  const int w = font.width();
  const int h = font.height();
  const Span span = cursorRows(cursor.shape, h);
  for (int y = span.first; y <= span.last; ++y) {
    uint8_t* p = out.rgb.data() + static_cast<std::size_t>((cursor.row - 1) * h + y) * static_cast<std::size_t>(out.pitch()) +
                 static_cast<std::size_t>((cursor.col - 1) * w) * 3;
    for (int x = 0; x < w; ++x, p += 3) put(p, foreground(under));
  }
}

}  // namespace

// A full redraw. The cursor comes last so that it lies on top of its cell.
void rasterize(const TextScreen::Cells& cells, const GlyphFont& font, bool blinkOn,
               const CursorMark& cursor, Image& out) {
  out.resize(screenWidth(font), screenHeight(font));
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int col = 0; col < TextScreen::kCols; ++col) drawCell(cells, font, blinkOn, row, col, out);
  }
  drawCursor(cells, font, cursor, out);
}

// Redraws, in each row, every cell from the first changed one to the last, unchanged cells in
// between included, and returns those spans. A cell counts as changed on the first draw or after a
// resize, when it differs from shown_, when the blink phase turned and it blinks, and when it is
// the cursor's old or new cell after the cursor moved. The returned spans last only until the next
// call.
const std::vector<PictureUpdater::Span>& PictureUpdater::update(const TextScreen::Cells& cells,
                                                               const GlyphFont& font, bool blinkOn,
                                                               const CursorMark& cursor, Image& out) {
  if (out.width != screenWidth(font) || out.height != screenHeight(font)) {
    out.resize(screenWidth(font), screenHeight(font));
    drawn_ = false;
  }
  spans_.clear();
  const bool blinkTurned = blinkOn != blinkOn_;
  const bool cursorMoved = cursor != cursor_;
  // An unmoved cursor's cell is not redrawn for the cursor's sake, since its pixels are still in
  // out.
  const int oldCursor = cursorMoved ? cursorCell(cursor_) : -1;
  const int newCursor = cursorCell(cursor);
  bool cursorCovered = false;
  for (int row = 0; row < TextScreen::kRows; ++row) {
    int first = TextScreen::kCols;
    int last = -1;
    for (int col = 0; col < TextScreen::kCols; ++col) {
      const int i = row * TextScreen::kCols + col;
      const Cell& cell = cells[static_cast<std::size_t>(i)];
      const bool changed = !drawn_ || cell != shown_[static_cast<std::size_t>(i)] ||
                           (blinkTurned && cell.blinks()) || i == oldCursor ||
                           (cursorMoved && i == newCursor);
      if (!changed) continue;
      first = std::min(first, col);
      last = col;
    }
    if (last < 0) continue;
    for (int col = first; col <= last; ++col) drawCell(cells, font, blinkOn, row, col, out);
    spans_.push_back(Span{row, first, last});
    // The cursor is drawn again only when its cell was just repainted. For example, row 2 with
    // cols 10 to 20 covers the indices 170 to 180.
    if (newCursor >= row * TextScreen::kCols + first && newCursor <= row * TextScreen::kCols + last) {
      cursorCovered = true;
    }
  }
  if (cursorCovered) drawCursor(cells, font, cursor, out);
  // Recording the state only after drawing keeps the next call's comparisons against what out
  // really shows.
  shown_ = cells;
  blinkOn_ = blinkOn;
  cursor_ = cursor;
  drawn_ = true;
  return spans_;
}

// True only when some blinking cell would look different in its two phases: its colours must
// differ, and its glyph must have at least one set pixel. The cursor is not taken into account.
bool hasVisibleBlink(const TextScreen::Cells& cells, const GlyphFont& font) {
  for (const Cell& cell : cells) {
    if (!cell.blinks()) continue;
    if (foreground(cell) == background(cell)) continue;
    for (uint16_t bits : font.glyph(cell.ch)) {
      if (bits != 0) return true;
    }
  }
  return false;
}

}  // namespace gd::picture
