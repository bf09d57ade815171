// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "console/errors.h"
#include "console/host.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "support/test_console.h"

namespace gd {
namespace {

// Feeds keys written in a small notation ("ab{L}{BS}\r") and records every
// cursor change with the print position at that moment.
class EditorHost final : public Host {
 public:
  // Holds the screen so setCursor can note where the print position stands at each cursor change.
  explicit EditorHost(TextScreen& screen) : screen_(screen) {}
  // Hands over one key per look and ignores the wait flag; an empty deque throws HostClosed, which
  // is how a readLine still waiting for Enter ends, as in the long-prompt test.
  void fetchKeys(Keyboard& kb, bool) override {
    if (keys.empty()) throw HostClosed{};
    const Key k = keys.front();
    keys.pop_front();
    // Key{0, 255} is what {BRK} in the notation produces; it becomes a Ctrl+Break press instead of
    // a queued key.
    if (k == Key{0, 255}) {
      kb.pressBreak();
    } else {
      kb.press(k);
    }
  }
  // Each entry is the shape letter (H hidden, B block, U underline) with row,col, e.g. "U@1,4"
  // while waiting right after the prompt "X? ".
  void setCursor(CursorShape shape) override {
    const char c = shape == CursorShape::Hidden ? 'H' : shape == CursorShape::Block ? 'B' : 'U';
    cursor.push_back(c + std::string("@") + std::to_string(screen_.row()) + "," + std::to_string(screen_.col()));
  }

  // A name in braces is looked up in the table, and every other byte is a plain key code, so
  // "ab{L}" gives 'a', 'b', Left; a name missing from the table makes at() throw.
  void type(std::string_view notation) {
    static const std::map<std::string, Key> named = {
        {"L", Key::extended(scan::Left)},   {"R", Key::extended(scan::Right)},
        {"E", Key::extended(scan::End)},    {"CE", Key::extended(scan::CtrlEnd)},
        {"D", Key::extended(scan::Del)},    {"I", Key::extended(scan::Ins)},
        {"U", Key::extended(scan::Up)},     {"H", Key::extended(scan::Home)},
        {"PD", Key::extended(scan::CtrlPgDn)}, {"F2", Key::extended(scan::F1 + 1)},
        {"BS", Key::ch(8)},                 {"ESC", Key::ch(27)},
        {"BRK", Key{0, 255}},
    };
    for (std::size_t i = 0; i < notation.size(); ++i) {
      if (notation[i] == '{') {
        const std::size_t close = notation.find('}', i);
        keys.push_back(named.at(std::string(notation.substr(i + 1, close - i - 1))));
        // Jumping to the closing brace lets the loop's ++i step just past it.
        i = close;
      } else {
        keys.push_back(Key::ch(static_cast<uint8_t>(notation[i])));
      }
    }
  }

  std::deque<Key> keys;
  std::vector<std::string> cursor;

 private:
  TextScreen& screen_;
};

struct LineEditor : ::testing::Test {
  TextScreen screen;
  test::RecordingSpeaker speaker;
  EditorHost host{screen};
  Keyboard kb{screen, speaker, host};
  // The speaker is attached here so the bell and refusal tones reach speaker.calls.
  void SetUp() override { screen.attachSpeaker(&speaker); }

  // Reads all 80 cells of row r, showing zero cells as blanks and dropping trailing blanks, so the
  // expectations can leave out padding.
  std::string row(int r) const {
    std::string s;
    for (int c = 1; c <= 80; ++c) {
      const uint8_t ch = screen.cell(r, c).ch;
      s.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Queues the keys and then reads with the prompt "X", which the rows show echoed as "X? ".
  std::string readWith(std::string_view keys) {
    host.type(keys);
    return kb.readLine("X");
  }
  // A refused key is heard as "tone 1000 1" followed directly by "tone 500 1"; each adjacent pair
  // counts once, so two refusals give two pairs.
  int refusals() const {
    int n = 0;
    for (std::size_t i = 0; i + 1 < speaker.calls.size(); ++i) {
      if (speaker.calls[i] == "tone 1000 1" && speaker.calls[i + 1] == "tone 500 1") ++n;
    }
    return n;
  }
};

TEST_F(LineEditor, KeySequences) {
  const struct {
    const char* keys;
    std::string result;
    std::string echo;  // row 1 afterwards, trailing blanks dropped
    int refused;
  } cases[] = {
      {" a \r", "a", "X?  a", 0},
      {"\r", "", "X?", 0},
      {"\"b\"\r", "b", "X? \"b\"", 0},
      {"\"a,b\r", "a,b", "X? \"a,b", 0},
      {"  \" x \"  \r", " x ", "X?   \" x \"", 0},
      {"ab{L}{L}X\r", "Xb", "X? Xb", 0},
      {"ab{L}{L}{I}X\r", "Xab", "X? Xab", 0},
      {"ab{L}{L}\x12X\r", "Xab", "X? Xab", 0},
      {"ab{I}{L}X\r", "aX", "X? aX", 0},  // Left ends insert mode
      {"abc{L}{BS}\r", "ac", "X? ac", 0},
      {"abc{L}{L}{I}{BS}X\r", "Xbc", "X? Xbc", 0},  // Backspace keeps insert mode
      {"{BS}{BS}a\r", "a", "X? a", 0},
      {"abc{L}{L}{D}\r", "ac", "X? ac", 0},
      {"abc{L}{L}\x7f\r", "ac", "X? ac", 0},
      {"ab{D}\r", "ab", "X? ab", 0},
      {"abcd{L}{L}{CE}\r", "ab", "X? ab", 0},
      {"abcd{L}{L}\x05\r", "ab", "X? ab", 0},
      {"abc{ESC}x\r", "x", "X? x", 0},
      {"ab{L}{L}{E}c\r", "abc", "X? abc", 0},
      {"ab{L}{L}\x0e" "c\r", "abc", "X? abc", 0},
      {"a{R}{R}b\r", "ab", "X? ab", 0},
      {"a{L}{L}b\r", "b", "X? b", 0},
      {"a\x1d\x1d" "b\r", "b", "X? b", 0},
      {"ab\x1d\x1d\x1cX\r", "aX", "X? aX", 0},
      {"{PD}\r", "\x01", "X? \x01", 0},
      {"a\tb\r", "a    b", "X? a    b", 0},
      {"\x01\x04\x0f\x10\x11\x13\x1a\r", "\x01\x04\x0f\x10\x11\x13\x1a", "X? \x01\x04\x0f\x10\x11\x13\x1a", 0},
      {"ab{H}{U}\x02\x06\n\x0b\x0c\x1e\x1f{F2}c\r", "abc", "X? abc", 10},
      {"abc{L}{L}\r", "abc", "X? abc", 0},  // Enter takes the whole line
  };
  // Screen and speaker are cleared per case so echo and refusal counts cover that case alone;
  // afterwards Enter must leave the cursor at row 2, column 1 with every key used.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    screen.clear();
    speaker.calls.clear();
    EXPECT_EQ(readWith(c.keys), c.result);
    EXPECT_EQ(row(1), c.echo);
    EXPECT_EQ(refusals(), c.refused);
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.col(), 1);
    EXPECT_TRUE(host.keys.empty());
  }
}

// Extra text after the field prints "?Redo from start" on row 2 and asks again on row 3, where the
// appended "b\r" answers.
TEST_F(LineEditor, ExtraTextAfterTheFieldAsksAgain) {
  for (const char* bad : {"A,B\r", "a,\r", "\"b\" x\r"}) {
    SCOPED_TRACE(bad);
    screen.clear();
    EXPECT_EQ(readWith(std::string(bad) + "b\r"), "b");
    EXPECT_EQ(row(2), "?Redo from start");
    EXPECT_EQ(row(3), "X? b");
    EXPECT_EQ(screen.row(), 4);
  }
  screen.clear();
  EXPECT_EQ(readWith("\"b\"  \r"), "b");  // blanks after the quote are fine
}

// The bell is sounded as "tone 800 4" and stays in the result, yet draws nothing in the echo.
TEST_F(LineEditor, BellIsEchoedAndKeptInTheLine) {
  EXPECT_EQ(readWith("a\x07" "b\r"), "a\x07" "b");
  EXPECT_EQ(row(1), "X? ab");
  EXPECT_EQ(speaker.calls, std::vector<std::string>{"tone 800 4"});
}

TEST_F(LineEditor, SoftKeysTypeIntoTheLine) {
  kb.setSoftKey(2, "HI");
  EXPECT_EQ(readWith("{F2}!\r"), "HI!");
}

// Row 1 fits the 3-character prompt plus 77 characters (80 in all), so the other 8 wrap to row 2
// and Enter leaves the cursor on row 3.
TEST_F(LineEditor, LongLineWrapsAtColumnEighty) {
  EXPECT_EQ(readWith(std::string(85, 'a') + "\r"), std::string(85, 'a'));
  EXPECT_EQ(row(1), "X? " + std::string(77, 'a'));
  EXPECT_EQ(row(2), std::string(8, 'a'));
  EXPECT_EQ(screen.row(), 3);
}

// From column 75, "Type A" fills the row and the rest wraps; the edit field then starts right
// after "key.? ", at column 7 of row 3.
TEST_F(LineEditor, LongPromptWrapsWithoutMovingToTheNextRow) {
  const std::string prompt =
      "Type A or B to specify which disk drive contains the GLIMMERDOME and then press ENTER key.";
  screen.locate(1, 75);  // a printed item this long would start on the next row
  host.type("b");
  host.cursor.clear();
  EXPECT_THROW(kb.readLine(prompt), HostClosed);
  EXPECT_EQ(row(1).substr(74), "Type A");
  EXPECT_EQ(host.cursor.front(), "U@3,7");
  EXPECT_EQ(row(3), "key.? b");

  screen.clear();
  host.type("b\r");
  host.cursor.clear();
  EXPECT_EQ(kb.readLine(prompt), "b");
  EXPECT_EQ(row(2), "ENTER key.? b");
  EXPECT_EQ(host.cursor.front(), "U@2,13");
}

TEST_F(LineEditor, LineStartMovesUpWithAScroll) {
  screen.locate(1, 1);
  screen.print("top");
  screen.locate(24, 1);
  host.type(std::string(80, 'a') + "{ESC}z\r");
  // Wrapping past row 24 scrolls once, so Esc redraws the emptied line from its start, now on row
  // 23.
  EXPECT_EQ(kb.readLine("X"), "z");
  EXPECT_EQ(row(1), "");  // "top" scrolled away
  EXPECT_EQ(row(23), "X? z");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.col(), 1);
}

TEST_F(LineEditor, EditingAcrossTheWrapRedrawsBothRows) {
  screen.locate(24, 1);
  // 78 a's plus "bc" fill exactly 80 characters; three Lefts land on the last 'a' and the inserted
  // X makes 81, giving 77 a's, then "Xabc".
  host.type(std::string(78, 'a') + "bc" + "{L}{L}{L}{I}X\r");
  EXPECT_EQ(kb.readLine("X"), std::string(77, 'a') + "Xabc");
  // The line end behind it scrolls once more.
  EXPECT_EQ(row(22), "X? " + std::string(77, 'a'));
  EXPECT_EQ(row(23), "Xabc");
}

TEST_F(LineEditor, LineStartedOnRowTwentyFiveContinuesOnRowTwentyFour) {
  screen.locate(25, 1);
  host.type(std::string(80, 'a') + "\r");
  EXPECT_EQ(kb.readLine("X"), std::string(80, 'a'));
  EXPECT_EQ(row(25), "X? " + std::string(77, 'a'));
  EXPECT_EQ(row(23), "aaa");  // a second line end has scrolled it up once more
  EXPECT_EQ(row(24), "");

  screen.clear();
  screen.locate(25, 1);
  // Esc after the scroll redraws the line from row 25, and the row 23 overflow is blank after the
  // clear.
  host.type(std::string(80, 'a') + "{ESC}z\r");
  EXPECT_EQ(kb.readLine("X"), "z");
  EXPECT_EQ(row(25), "X? z");
  EXPECT_EQ(row(23), "");
}

TEST_F(LineEditor, LineHoldsAtMost255Characters) {
  // The 256th 'a' is refused with one tone pair and left out.
  EXPECT_EQ(readWith(std::string(256, 'a') + "\r"), std::string(255, 'a'));
  EXPECT_EQ(refusals(), 1);

  // A tab may not bring the line to 255; one that stays short is taken.
  speaker.calls.clear();
  screen.clear();
  // With 254 characters the cursor sits at screen column 18; the tab would add 7 blanks up to
  // column 25, passing 255, so the whole tab is refused.
  EXPECT_EQ(readWith(std::string(254, 'a') + "\t\r"), std::string(254, 'a'));
  EXPECT_EQ(refusals(), 1);
  speaker.calls.clear();
  screen.clear();
  // With 246 characters the cursor is at column 10, so the tab adds 7 blanks up to column 17,
  // making 253, and 'b' brings the line to 254.
  EXPECT_EQ(readWith(std::string(246, 'a') + "\tb\r"), std::string(246, 'a') + "       b");
  EXPECT_EQ(refusals(), 0);

  // Overwriting inside a full line is allowed.
  speaker.calls.clear();
  screen.clear();
  // Left onto the last of 255 characters and typing overwrites it, which does not lengthen the
  // line.
  EXPECT_EQ(readWith(std::string(255, 'a') + "{L}b\r"), std::string(254, 'a') + "b");
  EXPECT_EQ(refusals(), 0);
}

TEST_F(LineEditor, CursorShowsAtTheEditPositionOnlyWhileWaiting) {
  // Expected: U while waiting for each key, H while handling it, B once Ins is on at 1,6, then U
  // again after Left ends insert, and back to 1,4 after Esc empties the line.
  EXPECT_EQ(readWith("ab{I}{L}{ESC}\r"), "");
  EXPECT_EQ(host.cursor, (std::vector<std::string>{"U@1,4", "H@1,4", "U@1,5", "H@1,5", "U@1,6", "H@1,6",
                                                    "B@1,6", "H@1,6", "U@1,5", "H@1,5", "U@1,4", "H@1,4"}));
}

TEST_F(LineEditor, BreakOrCtrlCEndsTheProgram) {
  // Ctrl+Break leaves the cursor hidden and stops the speaker; Ctrl+C typed as code 3 ends the
  // read the same way.
  EXPECT_THROW(readWith("ab{BRK}"), BreakEnd);
  EXPECT_EQ(host.cursor.back().substr(0, 1), "H");
  EXPECT_EQ(speaker.calls, std::vector<std::string>{"stop"});
  EXPECT_THROW(readWith("ab\x03"), BreakEnd);
}

TEST_F(LineEditor, InsertModeStartsOffEveryTime) {
  EXPECT_EQ(readWith("{I}\r"), "");
  host.cursor.clear();
  EXPECT_EQ(readWith("\r"), "");
  // Ins was pressed during the previous read, yet the first wait of this one shows the underline,
  // not the block.
  EXPECT_EQ(host.cursor.front().substr(0, 1), "U");
}

}  // namespace
}  // namespace gd
