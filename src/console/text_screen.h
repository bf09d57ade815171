// SPDX-License-Identifier: GPL-3.0-or-later
// The 80x25 text screen the game is written against: a cell store it can read
// back, a print position, current colours and the soft-key legend line. It
// knows nothing about how it is shown; front ends read cells() and version().
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gd {

class Speaker;

struct Cell {
  uint8_t ch = 32;
  uint8_t attr = 0x07;  // bit 7 blink, bits 4-6 background, bits 0-3 foreground
  uint8_t foreground() const { return static_cast<uint8_t>(attr & 0x0F); }
  uint8_t background() const { return static_cast<uint8_t>((attr >> 4) & 0x07); }
  bool blinks() const { return (attr & 0x80) != 0; }
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  using Cells = std::array<Cell, kRows * kCols>;

  TextScreen();
  // A fresh screen in place; its version goes on counting up, so whoever
  // shows it sees the change.
  void restart();

  // The bell (code 7) sounds through this speaker; none attached means silent.
  void attachSpeaker(Speaker* speaker) { speaker_ = speaker; }

  // The game's operations. Rows 1..25, columns 1..80.
  void locate(int row, int col);
  void print(std::string_view text);
  void printLine(std::string_view text);
  void printNumber(int16_t value);
  void printNumber(float value);
  void printNumber(double value);  // an exact value a single may not hold
  void printSpaces(int n);
  void tabTo(int col);
  void setColor(int fg, int bg);
  void clear();
  int cellChar(int row, int col) const;
  void setKeyLine(bool on);

  // The step every printing operation is made of: one character code at the
  // print position (control codes 7, 9, 10, 12, 13, 28, 29 act).
  void writeChar(uint8_t code);
  // Column 1 of the next row, scrolling rows 1..24 from rows 24 and 25.
  void lineEnd();
  // A line end unless the print position is already at column 1 (where fatal
  // messages start).
  void startNewLine();

  // Stores one code in the current colours without moving the print position
  // (the line editor redraws its line with it).
  void putChar(int row, int col, uint8_t code);
  // Scrolls made so far; the line editor follows its line up the screen by it.
  uint64_t scrollCount() const { return scrolls_; }

  // Soft-key texts shown by the legend (kept in step by Keyboard::setSoftKey).
  void setLegendText(int key, std::string_view text);

  // Read access for front ends, dumps and tests.
  const Cell& cell(int row, int col) const { return cells_[index(row, col)]; }
  const Cells& cells() const { return cells_; }
  int row() const { return row_; }
  int col() const { return col_; }
  uint8_t attribute() const { return attr_; }
  bool keyLineShown() const { return legendShown_; }
  // Counts every change of a cell; a front end presents when it has moved.
  uint64_t version() const { return version_; }

 private:
  static int index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  void put(int row, int col, Cell c);
  void scrollUp();
  void printItem(std::string_view text, bool numberRule);
  void drawLegend();

  Cells cells_{};
  int row_ = 1;
  int col_ = 1;
  uint8_t attr_ = 0x07;
  int fg_ = 7;
  int bg_ = 0;
  bool legendShown_ = false;
  std::array<std::string, 10> legend_{};
  Speaker* speaker_ = nullptr;
  uint64_t version_ = 0;
  uint64_t scrolls_ = 0;
};

}  // namespace gd
