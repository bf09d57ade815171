// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "console/errors.h"
#include "console/text_screen.h"
#include "support/test_console.h"

namespace gd {
namespace {

using test::RecordingSpeaker;

// Each test gets a fresh screen with a recording speaker attached, so bell output can be checked.
struct Screen : ::testing::Test {
  TextScreen screen;
  RecordingSpeaker speaker;
  void SetUp() override { screen.attachSpeaker(&speaker); }

  // Columns from..to of a row as text (code 0 shown as a space).
  std::string text(int row, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; ++c) {
      // Row 25 starts as code 0, so code 0 is compared here as a space.
      const uint8_t ch = screen.cell(row, c).ch;
      s.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
    }
    return s;
  }
  std::string row(int r) const { return text(r, 1, 80); }
  void fillRows() {
    // Each row shows its own letter, so moves are easy to see.
    for (int r = 1; r <= 25; ++r) {
      // Row 1 is all 'A', so row 23 is 'W', row 24 is 'X' and row 25 is 'Y'.
      for (int c = 1; c <= 80; ++c) screen.putChar(r, c, static_cast<uint8_t>('A' + r - 1));
    }
  }
  void expectAt(int r, int c) const {
    EXPECT_EQ(screen.row(), r);
    EXPECT_EQ(screen.col(), c);
  }
};

using test::errorOf;

TEST_F(Screen, StartsClearAtHome) {
  expectAt(1, 1);
  // Rows 1 to 24 start as spaces in attribute 0x07. Row 25 starts as code 0, with the key line
  // hidden.
  EXPECT_EQ(screen.cellChar(1, 1), 32);
  EXPECT_EQ(screen.cellChar(24, 80), 32);
  EXPECT_EQ(screen.cellChar(25, 1), 0);
  EXPECT_EQ(screen.cell(10, 10).attr, 0x07);
  EXPECT_FALSE(screen.keyLineShown());
}

// A cell written in a colour gives back that colour: foreground 16..31 is
// 0..15 blinking, background 8..15 is 0..7.
TEST_F(Screen, CellsGiveBackTheirColours) {
  struct Case {
    int fg, bg;
    uint8_t foreground, background;
    bool blinks;
  };
  // Foreground 20 is 4 blinking and 16 is 0 blinking. Background 12 is 4 and 15 is 7.
  const Case cases[] = {{7, 0, 7, 0, false}, {20, 2, 4, 2, true}, {15, 7, 15, 7, false},
                        {31, 1, 15, 1, true}, {16, 15, 0, 7, true}, {9, 12, 9, 4, false}};
  for (const Case& k : cases) {
    screen.setColor(k.fg, k.bg);
    screen.locate(1, 1);
    screen.print("A");
    const Cell& cell = screen.cell(1, 1);
    EXPECT_EQ(cell.foreground(), k.foreground) << k.fg << " on " << k.bg;
    EXPECT_EQ(cell.background(), k.background) << k.fg << " on " << k.bg;
    EXPECT_EQ(cell.blinks(), k.blinks) << k.fg << " on " << k.bg;
  }
}

TEST_F(Screen, NumberAfterTextFitsExactlyOrMovesToNextRow) {
  // 77 characters leave the cursor at column 78, with three columns left. " 0 " fills them
  // exactly, and the cursor wraps to row 2. " 12345 " needs seven columns, so it moves whole to
  // row 2 and ends at column 8.
  screen.print(std::string(77, 'x'));
  screen.printNumber(int16_t{0});
  EXPECT_EQ(text(1, 78, 80), " 0 ");
  expectAt(2, 1);

  screen.clear();
  screen.print(std::string(77, 'x'));
  screen.printNumber(int16_t{12345});
  EXPECT_EQ(text(1, 78, 80), "   ");
  EXPECT_EQ(text(2, 1, 8), " 12345  ");
  expectAt(2, 8);
}

TEST_F(Screen, TextThatDoesNotFitStartsOnNextRow) {
  // At column 76, five characters fit in columns 76 to 80. At column 77 only four are left, so the
  // text moves to the next row.
  screen.locate(5, 76);
  screen.print("<<O>>");
  EXPECT_EQ(text(5, 76, 80), "<<O>>");
  expectAt(6, 1);

  screen.locate(7, 77);
  screen.print("<<O>>");
  EXPECT_EQ(text(7, 77, 80), "    ");
  EXPECT_EQ(text(8, 1, 5), "<<O>>");
  expectAt(8, 6);

  // At column 1 a long item is not moved: it wraps.
  screen.locate(10, 1);
  // 85 characters from column 1 put 80 on row 10 and 5 on row 11.
  screen.print(std::string(85, 'y'));
  EXPECT_EQ(text(11, 1, 6), "yyyyy ");
}

TEST_F(Screen, EmptyTextWritesNothingAndNeverBreaksTheLine) {
  screen.locate(3, 80);
  // version counts cell changes, so an empty print must leave it unchanged and must not end the
  // line at column 80.
  const auto before = screen.version();
  screen.print("");
  expectAt(3, 80);
  EXPECT_EQ(screen.version(), before);
}

TEST_F(Screen, WritingIntoColumnEightyOfTheLastRowsScrolls) {
  // Writing the last column of row 24 scrolls rows 1 to 24 up by one. Row 1 becomes 'B', the
  // written row lands on 23, row 24 is blank and row 25 stays 'Y'.
  fillRows();
  screen.locate(24, 80);
  screen.print("*");
  EXPECT_EQ(row(1), std::string(80, 'B'));
  EXPECT_EQ(row(23), std::string(79, 'X') + "*");
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(row(25), std::string(80, 'Y'));
  expectAt(24, 1);

  fillRows();
  // On row 25 the character is written in place, and rows 1 to 24 still scroll, leaving the cursor
  // on row 24.
  screen.locate(25, 80);
  screen.print("*");
  EXPECT_EQ(row(1), std::string(80, 'B'));
  EXPECT_EQ(row(23), std::string(80, 'X'));
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(row(25), std::string(79, 'Y') + "*");
  expectAt(24, 1);
}

TEST_F(Screen, LineEndOnRowTwentyFiveLandsOnRowTwentyFour) {
  // This is the same scroll of rows 1 to 24: row 23 takes row 24's 'X', and row 25 is left as it
  // was.
  fillRows();
  screen.locate(25, 10);
  screen.lineEnd();
  expectAt(24, 1);
  EXPECT_EQ(row(23), std::string(80, 'X'));
  EXPECT_EQ(row(25), std::string(80, 'Y'));
}

TEST_F(Screen, ScrolledInRowTakesCurrentColours) {
  // The new row 24 gets attribute 0x1E, with background 1 in the high half and foreground 14 in
  // the low half. Row 23 keeps the colours it had.
  screen.setColor(14, 1);
  screen.locate(24, 1);
  screen.lineEnd();
  EXPECT_EQ(screen.cell(24, 40), (Cell{32, 0x1E}));
  EXPECT_EQ(screen.cell(23, 40), (Cell{32, 0x07}));
}

TEST_F(Screen, PrintLineOfAFullRowLeavesTheNextRowAlone) {
  fillRows();
  screen.locate(3, 1);
  // After an exactly full row, the cursor ends at the start of row 5, and row 4's contents are not
  // overwritten.
  screen.printLine(std::string(80, '='));
  EXPECT_EQ(row(3), std::string(80, '='));
  EXPECT_EQ(row(4), std::string(80, 'D'));
  expectAt(5, 1);
}

TEST_F(Screen, PrintSpacesCountsModuloEighty) {
  // Counts of 80, 0 and -5 print no spaces, while 81 prints one and 79 prints 79.
  const struct {
    int n;
    int endCol;
  } cases[] = {{80, 1}, {0, 1}, {-5, 1}, {79, 80}, {81, 2}, {3, 4}};
  for (const auto& c : cases) {
    fillRows();
    screen.locate(2, 1);
    screen.printSpaces(c.n);
    EXPECT_EQ(screen.col(), c.endCol) << c.n;
    EXPECT_EQ(text(2, 1, 80), std::string(static_cast<size_t>(c.endCol - 1), ' ') +
                                  std::string(static_cast<size_t>(81 - c.endCol), 'B'))
        << c.n;
  }
}

TEST_F(Screen, TabToMovesRightOrEndsTheLineFirst) {
  // A target at or right of the cursor moves there on the same row, and one left of it ends the
  // line first. From column 1, 85 lands on column 5 and 0 stays put. -7 from column 4 ends the
  // line.
  const struct {
    int fromCol;
    int target;
    int row;
    int col;
  } cases[] = {
      {3, 10, 2, 10}, {10, 10, 2, 10}, {10, 5, 3, 5}, {1, 85, 2, 5}, {1, 0, 2, 1}, {4, -7, 3, 1}, {1, 80, 2, 80},
  };
  for (const auto& c : cases) {
    screen.clear();
    screen.locate(2, c.fromCol);
    screen.tabTo(c.target);
    EXPECT_EQ(screen.row(), c.row) << c.fromCol << "->" << c.target;
    EXPECT_EQ(screen.col(), c.col) << c.fromCol << "->" << c.target;
  }
}

TEST_F(Screen, ControlCodesAct) {
  // Line ends.
  screen.locate(2, 5);
  // Carriage return and line feed each end the line.
  screen.print("a\rb\nc");
  EXPECT_EQ(text(2, 5, 5), "a");
  EXPECT_EQ(text(3, 1, 1), "b");
  EXPECT_EQ(text(4, 1, 1), "c");

  // Bell: no cell, no move.
  screen.locate(6, 6);
  screen.writeChar(7);
  expectAt(6, 6);
  // The bell plays one tone on the speaker, with arguments 800 and 4.
  EXPECT_EQ(speaker.calls, std::vector<std::string>{"tone 800 4"});

  // Tab stops at 1, 9, 17 ...; always at least one space.
  const struct {
    int from;
    int row;
    int col;
  } tabs[] = {{1, 6, 9}, {5, 6, 9}, {9, 6, 17}, {73, 7, 1}, {80, 7, 1}};
  // From column 9 the next stop is 17, since a tab always moves. From 73 or 80 there is no stop
  // left on the row, so the tab ends the line.
  for (const auto& t : tabs) {
    screen.locate(6, t.from);
    screen.writeChar(9);
    EXPECT_EQ(screen.row(), t.row) << t.from;
    EXPECT_EQ(screen.col(), t.col) << t.from;
  }

  // Cursor right wraps like a character; left goes to column 80 above, not past home.
  screen.locate(8, 80);
  // Code 28 moves right and code 29 moves left, and left from row 1, column 1 stays put. Neither
  // writes a cell.
  screen.writeChar(28);
  expectAt(9, 1);
  screen.writeChar(29);
  expectAt(8, 80);
  screen.locate(1, 1);
  screen.writeChar(29);
  expectAt(1, 1);
  EXPECT_EQ(screen.cellChar(8, 80), 32);

  // Form feed clears.
  screen.locate(12, 12);
  screen.print("zz");
  // Besides clearing, code 12 returns the cursor home.
  screen.writeChar(12);
  expectAt(1, 1);
  EXPECT_EQ(screen.cellChar(12, 12), 32);

  // Other low codes are stored.
  screen.print(std::string("\x01\x08\x1b\x1e", 4));
  // Codes 1, 8, 27 and 30 are stored as characters rather than acted on.
  EXPECT_EQ(screen.cellChar(1, 1), 1);
  EXPECT_EQ(screen.cellChar(1, 2), 8);
  EXPECT_EQ(screen.cellChar(1, 3), 27);
  EXPECT_EQ(screen.cellChar(1, 4), 30);
}

TEST_F(Screen, NoSpeakerMeansASilentBell) {
  // Without a speaker the bell does nothing, and the cursor stays where it was.
  TextScreen quiet;
  quiet.writeChar(7);
  EXPECT_EQ(quiet.col(), 1);
}

TEST_F(Screen, NumbersPrintWithTrailingSpace) {
  const struct {
    float v;
    const char* text;
  } cases[] = {{0.5f, " .5 "}, {-3.0f, "-3 "}, {9999999.0f, " 9999999 "}, {123456789.0f, " 1.234568E+08 "}};
  for (const auto& c : cases) {
    screen.locate(1, 1);
    screen.printNumber(c.v);
    EXPECT_EQ(text(1, 1, static_cast<int>(std::strlen(c.text))), c.text);
    EXPECT_EQ(screen.col(), static_cast<int>(std::strlen(c.text)) + 1);
  }
  screen.locate(2, 1);
  // The int16 form prints -32768 in full, with its trailing space.
  screen.printNumber(int16_t{-32768});
  EXPECT_EQ(text(2, 1, 7), "-32768 ");
}

TEST_F(Screen, ColoursMakeTheAttribute) {
  // Foreground 23 is 7 blinking: the blink bit 0x80 plus 0x07.
  screen.setColor(23, 0);
  screen.print("a");
  EXPECT_EQ(screen.cell(1, 1).attr, 0x87);  // blink + light grey

  screen.setColor(4, 2);
  // clear paints every row, row 25 included, in the current colours, but row 25 keeps code 0.
  screen.clear();
  for (int r : {1, 24, 25}) EXPECT_EQ(screen.cell(r, 40).attr, 0x24) << r;
  EXPECT_EQ(screen.cellChar(25, 40), 0);

  screen.setColor(15, 12);  // backgrounds 8..15 are taken as 0..7
  // 0x4F is background 4 in the high half and foreground 15 in the low half.
  EXPECT_EQ(screen.attribute(), 0x4F);
  screen.print("b");
  EXPECT_EQ(screen.cell(1, 1).attr, 0x4F);
}

TEST_F(Screen, CellCharReadsWhatWasWritten) {
  screen.locate(23, 40);
  screen.print("\x01");
  EXPECT_EQ(screen.cellChar(23, 40), 1);
  screen.locate(5, 5);
  screen.print("\xE9");
  EXPECT_EQ(screen.cellChar(5, 5), 233);
  expectAt(5, 6);  // reading does not move
  EXPECT_EQ(screen.cellChar(25, 1), 0);
}

// Rows run from 1 to 25 and columns from 1 to 80. Foregrounds run from 0 to 31 and backgrounds
// from 0 to 15.
TEST_F(Screen, BadArgumentsAreIllegalFunctionCalls) {
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { screen.locate(0, 5); }, "Illegal function call in locate(0, 5)"},
      {[&] { screen.locate(26, 1); }, "Illegal function call in locate(26, 1)"},
      {[&] { screen.locate(1, 81); }, "Illegal function call in locate(1, 81)"},
      {[&] { screen.locate(1, 0); }, "Illegal function call in locate(1, 0)"},
      {[&] { screen.cellChar(0, 1); }, "Illegal function call in cellChar(0, 1)"},
      {[&] { screen.cellChar(1, 81); }, "Illegal function call in cellChar(1, 81)"},
      {[&] { screen.setColor(32, 0); }, "Illegal function call in setColor(32, 0)"},
      {[&] { screen.setColor(-1, 0); }, "Illegal function call in setColor(-1, 0)"},
      {[&] { screen.setColor(7, 16); }, "Illegal function call in setColor(7, 16)"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.call), c.message);
  EXPECT_EQ(screen.attribute(), 0x07);  // a refused colour changes nothing
}

TEST_F(Screen, VersionMovesOnEveryCellChange) {
  // Reading a cell must leave version alone, while writing or scrolling must raise it.
  auto v = screen.version();
  screen.print("a");
  EXPECT_GT(screen.version(), v);
  v = screen.version();
  screen.locate(24, 1);
  screen.lineEnd();  // a scroll of blank rows still counts
  EXPECT_GT(screen.version(), v);
  v = screen.version();
  screen.locate(1, 1);
  screen.cellChar(1, 1);
  EXPECT_EQ(screen.version(), v);
}

TEST_F(Screen, LegendShowsSoftKeysAndHidesAsRowOfZeros) {
  // Each of the ten keys takes 8 columns: its digit, six characters of its text and a space. So
  // "ABCDEFGHIJ" is cut to "ABCDEF", key 10 shows as 0 at column 73, and a carriage return in a
  // text shows as code 27.
  screen.setLegendText(1, "@");
  screen.setLegendText(2, std::string("LIST\r", 5));
  screen.setLegendText(3, "ABCDEFGHIJ");
  screen.setKeyLine(true);
  EXPECT_EQ(text(25, 1, 24), "1@      2LIST\x1b  3ABCDEF ");
  EXPECT_EQ(text(25, 73, 80), "0       ");
  EXPECT_EQ(screen.cell(25, 1).attr, 0x07);
  EXPECT_EQ(screen.cell(25, 2).attr, 0x70);  // key text in reverse while background is 0
  EXPECT_EQ(screen.cell(25, 3).attr, 0x07);
  // While the legend is shown, row 25 belongs to it, so moving to the row or reading it is
  // refused.
  EXPECT_EQ(errorOf([&] { screen.locate(25, 1); }), "Illegal function call in locate(25, 1)");
  EXPECT_THROW(screen.cellChar(25, 1), FatalError);

  // Scrolling and clearing leave the legend in place.
  screen.locate(24, 1);
  screen.lineEnd();
  screen.clear();
  EXPECT_EQ(text(25, 1, 2), "1@");

  // When the line is drawn again with background 1, the text takes 0x07 and the digit takes the
  // current 0x17.
  screen.setColor(7, 1);
  screen.setKeyLine(true);
  EXPECT_EQ(screen.cell(25, 2).attr, 0x07);
  EXPECT_EQ(screen.cell(25, 1).attr, 0x17);

  // Hiding the legend blanks row 25 to code 0 in the current colours.
  screen.setKeyLine(false);
  EXPECT_EQ(screen.cellChar(25, 1), 0);
  EXPECT_EQ(screen.cell(25, 1).attr, 0x17);
}

TEST_F(Screen, HiddenLegendBlanksRowTwentyFiveOnNewKeyText) {
  // Row 25 can be written while the legend is hidden. A new key text then blanks the row to code 0
  // even so.
  screen.locate(25, 1);
  screen.print("status");
  screen.setKeyLine(false);  // already hidden: nothing happens
  EXPECT_EQ(text(25, 1, 6), "status");
  screen.setLegendText(7, "F");
  EXPECT_EQ(screen.cellChar(25, 1), 0);
  EXPECT_EQ(screen.cellChar(25, 6), 0);
}

}  // namespace
}  // namespace gd
