// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/text_screen.h"

#include <algorithm>
#include <string>

#include "console/call_text.h"
#include "console/errors.h"
#include "console/numbers.h"
#include "console/speaker.h"

namespace gd {

// Keeps the 80x25 cell store, the print position and the current colours, and turns every printed
// character into either a cell write at the print position or a control action. All cell writes go
// through put, which raises version_ only when a cell really changes, so a front end can redraw
// just when version() moves. Printing runs print, printLine or printNumber, then printItem, then
// writeChar, then put, with lineEnd and scrollUp moving rows 1..24. Row 25 holds only the soft-key
// legend or code-0 cells; drawLegend and the blanking loops are what write it.
TextScreen::TextScreen() { clear(); }

void TextScreen::restart() {
  // The speaker and the old version are kept across the assignment; the fresh screen's own count
  // would start again from zero, so the version is set one past the old one to be sure it moves.
  Speaker* const speaker = speaker_;
  const uint64_t version = version_;
  *this = TextScreen();
  speaker_ = speaker;
  version_ = version + 1;
}

void TextScreen::put(int row, int col, Cell c) {
  Cell& cell = cells_[index(row, col)];
  // Writing a cell its current value is not a change, so it leaves version_ alone.
  if (cell != c) {
    cell = c;
    ++version_;
  }
}

void TextScreen::putChar(int row, int col, uint8_t code) {
  // Unlike locate and cellChar, row 25 is accepted even while the legend is shown.
  if (row < 1 || row > kRows || col < 1 || col > kCols) illegalFunctionCall(callText("putChar", {row, col}));
  put(row, col, Cell{code, attr_});
}

void TextScreen::locate(int row, int col) {
  const int lastRow = legendShown_ ? kRows - 1 : kRows;
  if (row < 1 || row > lastRow || col < 1 || col > kCols) illegalFunctionCall(callText("locate", {row, col}));
  row_ = row;
  col_ = col;
}

void TextScreen::scrollUp() {
  // Rows 1..24 only: row 25 never moves.
  std::copy(cells_.begin() + kCols, cells_.begin() + (kRows - 1) * kCols, cells_.begin());
  // Rows 2..24 have moved up to 1..23; row 24 is then blanked with spaces in the current
  // attribute.
  std::fill(cells_.begin() + (kRows - 2) * kCols, cells_.begin() + (kRows - 1) * kCols, Cell{32, attr_});
  ++version_;
  ++scrolls_;
}

void TextScreen::lineEnd() {
  col_ = 1;
  if (row_ < kRows - 1) {
    ++row_;
  } else {
    // From row 24 or 25 alike: scroll and land on row 24.
    scrollUp();
    row_ = kRows - 1;
  }
}

void TextScreen::startNewLine() {
  if (col_ != 1) lineEnd();
}

void TextScreen::writeChar(uint8_t code) {
  switch (code) {
    case 13:
    case 10:
      lineEnd();
      return;
    case 7:
      if (speaker_ != nullptr) speaker_->tone(800, 4);
      return;
    case 12:
      clear();
      return;
    case 28:
      // Code 28 moves right without writing; past column 80 it wraps as a printed character does.
      if (++col_ > kCols) lineEnd();
      return;
    case 29:
      // Code 29 moves left, wrapping to column 80 of the row above; at row 1, column 1 it stays
      // put.
      if (col_ > 1) {
        --col_;
      } else if (row_ > 1) {
        --row_;
        col_ = kCols;
      }
      return;
    case 9:
      // At least one space is always written: from column 3 spaces fill 3..8 and the position
      // lands on 9; from column 9 it goes on to 17.
      do {
        writeChar(32);
      } while ((col_ - 1) % 8 != 0);
      return;
    default:
      put(row_, col_, Cell{code, attr_});
      if (++col_ > kCols) lineEnd();
      return;
  }
}

void TextScreen::printItem(std::string_view text, bool numberRule) {
  if (text.empty()) return;
  // An item that does not fit in what is left of the row starts on the next
  // one, unless it is already at column 1; an exact fit stays.
  const int length = static_cast<int>(text.size()) + (numberRule ? 1 : 0);
  // The trailing space of a number counts: at column 75 a 5-character number has length 6, which
  // equals the 6 columns left, so it stays on the row.
  if (length > kCols + 1 - col_ && col_ != 1) lineEnd();
  for (char c : text) writeChar(static_cast<uint8_t>(c));
  if (numberRule) writeChar(32);
}

void TextScreen::print(std::string_view text) { printItem(text, false); }

void TextScreen::printLine(std::string_view text) {
  printItem(text, false);
  lineEnd();
}

void TextScreen::printNumber(int16_t value) { printItem(formatNumber(value), true); }

void TextScreen::printNumber(float value) { printItem(formatNumber(value), true); }

void TextScreen::printNumber(double value) { printItem(formatNumber(value), true); }

void TextScreen::printSpaces(int n) {
  if (n < 0) return;
  // Only the remainder counts: 85 writes 5 spaces, 80 writes none.
  for (int i = n % kCols; i > 0; --i) writeChar(32);
}

void TextScreen::tabTo(int col) {
  // The target wraps to 1..80: 0 or less gives 1, 81 gives 1, 85 gives 5. A target left of the
  // position starts a new line first.
  const int target = (std::max(col, 1) - 1) % kCols + 1;
  if (target < col_) lineEnd();
  while (col_ != target) writeChar(32);
}

void TextScreen::setColor(int fg, int bg) {
  if (fg < 0 || fg > 31 || bg < 0 || bg > 15) illegalFunctionCall(callText("setColor", {fg, bg}));
  fg_ = fg;
  bg_ = bg % 8;  // 8..15 are taken as 0..7
  // A foreground of 16..31 sets the blink bit and uses its low four bits: fg 20, bg 9 gives bg_ 1
  // and attribute 0x94.
  attr_ = static_cast<uint8_t>((fg >= 16 ? 0x80 : 0) | (fg % 16) | (bg_ << 4));
}

void TextScreen::clear() {
  // Rows 1..24 become spaces; row 25 gets the legend or code-0 cells, never spaces.
  for (int r = 1; r < kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) put(r, c, Cell{32, attr_});
  }
  if (legendShown_) {
    drawLegend();
  } else {
    for (int c = 1; c <= kCols; ++c) put(kRows, c, Cell{0, attr_});
  }
  row_ = 1;
  col_ = 1;
}

int TextScreen::cellChar(int row, int col) const {
  const int lastRow = legendShown_ ? kRows - 1 : kRows;
  if (row < 1 || row > lastRow || col < 1 || col > kCols) illegalFunctionCall(callText("cellChar", {row, col}));
  return cells_[index(row, col)].ch;
}

void TextScreen::setKeyLine(bool on) {
  if (on) {
    legendShown_ = true;
    // The print position may not stay on the legend's row.
    if (row_ == kRows) row_ = kRows - 1;
    drawLegend();
  } else if (legendShown_) {
    legendShown_ = false;
    for (int c = 1; c <= kCols; ++c) put(kRows, c, Cell{0, attr_});
  }
}

void TextScreen::setLegendText(int key, std::string_view text) {
  if (key < 1 || key > 10) illegalFunctionCall(callText("setSoftKey", {key}));
  legend_[key - 1] = std::string(text);
  if (legendShown_) {
    drawLegend();
  } else {
    // Even a hidden legend blanks its row when a key text changes.
    for (int c = 1; c <= kCols; ++c) put(kRows, c, Cell{0, attr_});
  }
}

void TextScreen::drawLegend() {
  // The legend texts are dark on light (0x70) over a black background and light on dark otherwise;
  // the key digits and padding use the current attribute.
  const uint8_t textAttr = bg_ == 0 ? 0x70 : 0x07;
  for (int k = 0; k < 10; ++k) {
    int col = k * 8 + 1;
    // Each key owns 8 columns: its digit (key 10 shows 0), up to 6 text characters, then spaces.
    put(kRows, col++, Cell{static_cast<uint8_t>('0' + (k + 1) % 10), attr_});
    const std::string& text = legend_[k];
    for (size_t i = 0; i < text.size() && i < 6; ++i) {
      const uint8_t ch = text[i] == 13 ? 27 : static_cast<uint8_t>(text[i]);
      put(kRows, col++, Cell{ch, textAttr});
    }
    while (col <= k * 8 + 8) put(kRows, col++, Cell{32, attr_});
  }
}

}  // namespace gd
