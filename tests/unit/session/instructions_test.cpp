// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/pieces.h"
#include "game/setup.h"
#include "session/instructions.h"
#include "support/test_console.h"
#include "unit/game/game_fixture.h"

namespace gd::test {
namespace {

class InstructionsTest : public ::testing::Test {
 protected:
  InstructionsTest() : g(t.game), screen(t.screen) { initGameState(g); }

  std::filesystem::path filePath() const { return t.driveA.path / "INSTRUC.TXT"; }

  // INSTRUC.TXT with this count in record 1 and these text records after it
  // (each padded to 80 bytes with spaces).
  void writeFile(int16_t count, const std::vector<std::string>& records) {
    std::string bytes(81, ' ');
    bytes[5] = static_cast<char>(count & 0xFF);
    bytes[6] = static_cast<char>((count >> 8) & 0xFF);
    for (const std::string& text : records) {
      std::string record = " " + text;
      record.resize(81, ' ');
      bytes += record;
    }
    writeBytes(bytes);
  }
  void writeBytes(const std::string& bytes) {
    std::ofstream(filePath(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string row(int r) const { return t.rowText(r); }
  std::string span(int r, int from, int to) const { return row(r).substr(from - 1, to - from + 1); }
  uint8_t attr(int r, int c) const { return screen.cell(r, c).attr; }
  bool blankFrom(int firstRow) const {
    for (int r = firstRow; r <= 24; ++r)
      if (row(r) != std::string(80, ' ')) return false;
    return true;
  }

  TestGame t;
  Game& g;
  TextScreen& screen;
};

TEST_F(InstructionsTest, TextRecordsFillTheirRowsAndAMissingRecordIsABlankLine) {
  screen.setColor(14, 1);
  writeFile(3, {"First line", "Second line"});  // a count one more than the records
  screen.locate(5, 5);
  screen.print("old");
  showInstructions(g);
  EXPECT_EQ(row(1), "First line" + std::string(70, ' '));
  EXPECT_EQ(row(2), "Second line" + std::string(69, ' '));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(screen.cell(3, c).ch, 0) << c;  // 80 zero bytes
  EXPECT_EQ(attr(1, 1), attrOf(14, 1));  // the colours in force when the viewer starts
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.col(), 1);
  EXPECT_TRUE(blankFrom(5));
}

// Quirks C2, R13.
TEST_F(InstructionsTest, APageBreakPausesAndTheNextPageIsRedOnGreen) {
  writeFile(4, {"Page one", "!this text is never shown", "Page two", "!"});
  t.host.keys.push_back(Key::ch(' '));
  t.host.keys.push_back(Key::ch('x'));  // any key continues
  showInstructions(g);
  EXPECT_TRUE(t.host.keys.empty());
  EXPECT_TRUE(blankFrom(1));
  EXPECT_EQ(attr(10, 10), attrOf(4, 2));

  // Without the closing break the second page stays on the screen.
  writeFile(3, {"Page one", "!", "Page two"});
  t.host.keys.push_back(Key::ch(' '));
  showInstructions(g);
  EXPECT_EQ(span(1, 1, 8), "Page two");
  EXPECT_EQ(attr(1, 1), attrOf(4, 2));
  EXPECT_EQ(row(2).find("never"), std::string::npos);
}

TEST_F(InstructionsTest, OnlyTheFirstTextByteIsAControlCode) {
  // "!" in the ignored byte at offset 0 does nothing; "!" in the middle of a
  // text is just text.
  std::string bytes(81, ' ');
  bytes[5] = 2;
  bytes[6] = 0;
  bytes += "!" + std::string("Shown") + std::string(75, ' ');
  bytes += " A!B" + std::string(77, ' ');
  writeBytes(bytes);
  showInstructions(g);
  EXPECT_EQ(span(1, 1, 5), "Shown");
  EXPECT_EQ(span(2, 1, 3), "A!B");
}

TEST_F(InstructionsTest, PodTableBelowTheText) {
  writeFile(3, {"Pods:", "@", "After"});
  showInstructions(g);
  EXPECT_EQ(span(4, 30, 32), "POD");
  EXPECT_EQ(span(4, 50, 55), "POINTS");
  struct Pod {
    int row, code, colour;
    const char* points;
  } pods[] = {{6, 15, 20, "10"}, {8, 206, 29, "50"}, {10, 21, 22, "100"}, {12, 216, 26, "300"}};
  for (const Pod& p : pods) {
    SCOPED_TRACE(p.row);
    EXPECT_EQ(screen.cell(p.row, 31).ch, p.code);
    EXPECT_EQ(attr(p.row, 31), attrOf(p.colour, 0));
    EXPECT_EQ(span(p.row, 53, 52 + static_cast<int>(std::string(p.points).size())), p.points);
    EXPECT_EQ(attr(p.row, 53), attrOf(7, 0));
  }
  for (int r : {2, 3, 5, 7, 9, 11}) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
  // Eleven rows from row 2; the text goes on at row 13 in 7 on 0.
  EXPECT_EQ(span(13, 1, 5), "After");
  EXPECT_EQ(attr(13, 1), attrOf(7, 0));
}

// Quirk D12.
TEST_F(InstructionsTest, RaiderLegendAndTheLineAfterIt) {
  screen.setColor(4, 2);
  writeFile(1, {"&"});
  showInstructions(g);
  for (auto [r, c] : {std::pair{12, 40}, {15, 41}, {18, 40}, {21, 41}}) {
    EXPECT_EQ(screen.cell(r, c).ch, 25) << r;
    EXPECT_EQ(attr(r, c), attrOf(0, 7)) << r;
  }
  struct Shape {
    int row, col, shape, fg, bg;
  } shapes[] = {{13, 40, 1, 14, 5}, {16, 41, 2, 2, 4}, {19, 40, 3, 12, 1}, {22, 41, 4, 13, 2}};
  for (const Shape& sh : shapes) {
    const std::string text(pieces::raiderLook(sh.shape).shape);
    EXPECT_EQ(span(sh.row, sh.col, sh.col + static_cast<int>(text.size()) - 1), text) << sh.shape;
    EXPECT_EQ(attr(sh.row, sh.col), attrOf(sh.fg, sh.bg)) << sh.shape;
  }
  auto column = [&](int c, int from, int n) {
    std::string out;
    for (int r = from; r < from + n; ++r) out.push_back(static_cast<char>(screen.cell(r, c).ch));
    return out;
  };
  EXPECT_EQ(column(50, 13, 5), "ALIEN");
  EXPECT_EQ(column(52, 13, 6), "RAIDER");
  EXPECT_EQ(column(54, 13, 5), "SHIPS");
  EXPECT_EQ(attr(17, 54), attrOf(0, 7));
  EXPECT_EQ(screen.row(), 17);
  EXPECT_EQ(screen.col(), 55);
  EXPECT_EQ(screen.attribute(), attrOf(7, 0));

  // An 80-byte line after the legend does not fit behind column 55: it starts
  // on row 18, in 7 on 0, over the legend's arrow and the last R of RAIDER.
  writeFile(2, {"&", "Tail"});
  showInstructions(g);
  EXPECT_EQ(span(18, 1, 4), "Tail");
  EXPECT_EQ(span(18, 40, 52), std::string(13, ' '));
  EXPECT_EQ(attr(18, 1), attrOf(7, 0));
  EXPECT_EQ(span(17, 55, 80), std::string(26, ' '));
}

// Quirk R15.
TEST_F(InstructionsTest, ForeignFilesShowNothingAndNeverHang) {
  // The record after record 1 is a page break: were it read, the viewer would
  // wait for a key that never comes.
  auto withCount = [](int16_t n) {
    std::string bytes(81, ' ');
    bytes[5] = static_cast<char>(n & 0xFF);
    bytes[6] = static_cast<char>((n >> 8) & 0xFF);
    return bytes + " !" + std::string(79, ' ');
  };
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: no file at all
  } cases[] = {
      {"count 0", withCount(0)},
      {"count -1", withCount(-1)},
      {"count -32768", withCount(-32768)},
      {"count 32767 (the bound wraps)", withCount(32767)},
      {"shorter than one record", std::string("\x01\x02\x03", 3)},
      {"empty", std::string()},
      {"missing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(filePath());
    if (c.bytes) writeBytes(*c.bytes);
    screen.locate(3, 3);
    screen.print("old text");
    showInstructions(g);
    EXPECT_TRUE(blankFrom(1));
    EXPECT_TRUE(std::filesystem::exists(filePath()));  // a missing file is created empty
  }
}

TEST_F(InstructionsTest, ControlBytesInATextRecordActAsPrintingControls) {
  // Code 12 clears the screen, 13 ends the line, 7 rings the bell.
  writeFile(1, {std::string("gone\x0cKEPT\r\x07next")});
  showInstructions(g);
  EXPECT_EQ(span(1, 1, 4), "KEPT");
  EXPECT_EQ(span(2, 1, 4), "next");
  EXPECT_EQ(t.speaker.calls, std::vector<std::string>{"tone 800 4"});
}

TEST_F(InstructionsTest, TheShippedFileShowsEveryPage) {
  const std::filesystem::path built = std::filesystem::path(GLIMMER_BINARY_DIR) / "data" / "INSTRUC.TXT";
  ASSERT_TRUE(std::filesystem::exists(built)) << built;
  std::ifstream in(built, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size() % 81, 0u);
  int pages = 0;
  for (std::size_t at = 81; at < bytes.size(); at += 81) pages += bytes[at + 1] == '!';
  ASSERT_GE(pages, 2);
  writeBytes(bytes);

  for (int i = 0; i < pages; ++i) t.host.keys.push_back(Key::ch(' '));
  showInstructions(g);
  // Every page break was reached (one key each) and the file ends with one.
  EXPECT_TRUE(t.host.keys.empty());
  EXPECT_TRUE(blankFrom(1));
}

}  // namespace
}  // namespace gd::test
