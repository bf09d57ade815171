// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/best_ten.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_console.h"
#include "unit/scores/hiscore_fixture.h"

namespace gd::test {
namespace {

struct BestTenTest : ::testing::Test {
  TestGame t;
  Game& g = t.game;
  std::filesystem::path file() const { return t.driveA.path / "HISCORE.DAT"; }
  std::string rowAt(int row, int col, std::size_t len) const { return t.rowText(row).substr(col - 1, len); }
  void expectAt(int row, int col, const std::string& text) const {
    EXPECT_EQ(rowAt(row, col, text.size()), text) << "row " << row << ", column " << col;
  }

  // Ten entries, place 1 first, as file bytes.
  static std::string table(const std::vector<std::pair<std::string, float>>& entries) {
    std::string out;
    for (const auto& [name, score] : entries) out += record(name, packSingle(score));
    return out;
  }
  // P1..P10 scoring 1000, 900, ..., 100.
  static std::vector<std::pair<std::string, float>> fullTable() {
    std::vector<std::pair<std::string, float>> v;
    for (int k = 1; k <= 10; ++k) v.emplace_back("P" + std::to_string(k), static_cast<float>(1100 - 100 * k));
    return v;
  }
};

TEST_F(BestTenTest, MissingFileIsCreatedAndShowsTenBlankZeroEntries) {
  loadBestTen(g.bestTen, g.state.driveLetter);
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(std::filesystem::file_size(file()), 0u);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(g.bestTen.names[k], std::string(25, '\0')) << k;
    EXPECT_EQ(g.bestTen.scores[k], 0.0f) << k;
  }

  EXPECT_THROW(showBestTen(g.bestTen), HostClosed);  // stops at the key wait
  expectAt(4, 33, "BEST TEN SCORES");
  expectAt(7, 15, " 1  - -  0  - - - ");
  expectAt(15, 15, " 9  - -  0  - - - ");
  expectAt(16, 14, " 10  - -  0  - - - ");
  // The name of zero bytes is written as code 0 cells.
  EXPECT_EQ(t.screen.cell(7, 33).ch, 0);
  EXPECT_EQ(t.screen.cell(7, 57).ch, 0);
  expectAt(18, 1, std::string(20, ' ') + "Press space bar when ready to continue.");
}

TEST_F(BestTenTest, TableScreenClearsAfterAnyKeyAndKeepsColours) {
  loadBestTen(g.bestTen, g.state.driveLetter);
  t.screen.setColor(4, 2);
  t.host.keys.push_back(Key::extended(scan::Left));
  showBestTen(g.bestTen);
  EXPECT_EQ(t.screen.cell(4, 33), (Cell{32, 0x24}));
  EXPECT_EQ(t.screen.attribute(), 0x24);
}

TEST_F(BestTenTest, ScoreTenIntoMissingFileWritesTenRecords) {
  loadBestTen(g.bestTen, g.state.driveLetter);
  g.state.score = 10;
  t.host.type("ALICE\r");
  EXPECT_THROW(placeScore(g.bestTen, g.state.score), HostClosed);  // at the table's key wait

  std::string expected = "ALICE" + std::string(20, ' ') + bytes(0x00, 0x00, 0x20, 0x84);
  for (int k = 2; k <= 10; ++k) expected += zeroRecord();
  EXPECT_EQ(readFile(file()), expected);

  EXPECT_EQ(g.bestTen.newRank, 1);
  EXPECT_EQ(g.bestTen.names[1], "ALICE");
  expectAt(7, 15, " 1  - -  10  - - - ALICE     ");
  // The question left above the table by insertBestScore.
  expectAt(1, 1, "Your score of  10  is no.  1  in the top ten. ");
  expectAt(2, 1, "Please type your name and then press ENTER -? ALICE ");
}

TEST_F(BestTenTest, ZeroIsNotPlacedInAnEmptyTable) {
  loadBestTen(g.bestTen, g.state.driveLetter);
  g.state.score = 0;
  EXPECT_THROW(placeScore(g.bestTen, g.state.score), HostClosed);
  expectAt(1, 17, "Your score of  0  is not in the top ten. ");
  EXPECT_EQ(std::filesystem::file_size(file()), 0u);
}

// Where a score lands in the full table P1..P10 = 1000..100: an equal score
// goes below, place 10 moves nothing, and the old tenth entry drops out.
// Quirk R12.
TEST_F(BestTenTest, PlacesByFirstGreaterRule) {
  struct Case {
    float score;
    int rank;  // 0: not placed
  };
  for (Case c : {Case{1001, 1}, Case{1000, 2}, Case{601, 5}, Case{150, 10}, Case{100, 0}, Case{-5, 0}}) {
    SCOPED_TRACE(c.score);
    TestGame fresh;
    std::filesystem::path path = fresh.driveA.path / "HISCORE.DAT";
    auto entries = fullTable();
    writeFile(path, table(entries));
    loadBestTen(fresh.game.bestTen, fresh.game.state.driveLetter);
    fresh.game.state.score = c.score;
    if (c.rank != 0) fresh.host.type("NEW\r");
    EXPECT_THROW(placeScore(fresh.game.bestTen, fresh.game.state.score), HostClosed);

    if (c.rank == 0) {
      EXPECT_EQ(readFile(path), table(entries));
      continue;
    }
    EXPECT_EQ(fresh.game.bestTen.newRank, c.rank);
    entries.insert(entries.begin() + (c.rank - 1), {"NEW", c.score});
    entries.pop_back();
    EXPECT_EQ(readFile(path), table(entries));
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(fresh.game.bestTen.scores[k], entries[k - 1].second);
  }
}

TEST_F(BestTenTest, LongNameIsCutTo25AndShortNameFilled) {
  writeFile(file(), table(fullTable()));
  loadBestTen(g.bestTen, g.state.driveLetter);
  g.state.score = 650;
  t.host.type("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\r");
  EXPECT_THROW(placeScore(g.bestTen, g.state.score), HostClosed);
  EXPECT_EQ(g.bestTen.names[5], "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(readFile(file()).substr(4 * 29, 25), "ABCDEFGHIJKLMNOPQRSTUVWXY");
  // Row 11 is place 5, its name from column 35.
  expectAt(11, 15, " 5  - -  650  - - - ABCDEFGHIJKLMNOPQRSTUVWXY ");

  // An empty line gives an empty name, stored as 25 spaces.
  TestGame other;
  writeFile(other.driveA.path / "HISCORE.DAT", table(fullTable()));
  loadBestTen(other.game.bestTen, other.game.state.driveLetter);
  other.game.state.score = 5000;
  other.host.type("\r");
  EXPECT_THROW(placeScore(other.game.bestTen, other.game.state.score), HostClosed);
  EXPECT_EQ(other.game.bestTen.names[1], "");
  EXPECT_EQ(readFile(other.driveA.path / "HISCORE.DAT").substr(0, 25), std::string(25, ' '));
}

// A foreign file: unsorted, extreme values, control bytes in a name, and
// longer than ten records. It is read as it stands and placed into by the
// same rule; the entries the game did not change are shown by the stored-real
// rule and written back byte for byte (values below the host's normal singles
// and zeros with other bytes included), and the bytes past the tenth record
// stay.
// Quirks D14, R11.
TEST_F(BestTenTest, ForeignFileIsReadAndPlacedIntoUnchanged) {
  const std::string huge = bytes(0xFF, 0xFF, 0x7F, 0xFF);  // the largest stored real
  const std::string tiny = bytes(0x00, 0x00, 0x00, 0x01);  // 2^-128
  const std::string oddZero = bytes(0x00, 0x00, 0x96, 0x00);
  const std::string minusTen = bytes(0x00, 0x00, 0xA0, 0x84);
  const std::string sub1 = bytes(0x03, 0x00, 0x00, 0x02);  // more bits than a host subnormal holds
  const std::string sub2 = bytes(0xFF, 0xFF, 0x7F, 0x01);
  // Zeros whose other bytes are not: kept as stored, never packed anew as four zero bytes.
  const std::string zeroA = bytes(0x12, 0x34, 0x56, 0x00);
  const std::string zeroB = bytes(0x00, 0x00, 0x80, 0x00);
  std::string name1 = std::string("\x01\x02Z") + std::string(22, '\x80');
  std::string data = name1 + huge;
  data += record("TINY", tiny) + record("ODD", oddZero) + record("NEG", minusTen);
  data += record("SUB1", sub1) + record("SUB2", sub2) + record("ZA", zeroA) + record("ZB", zeroB);
  for (int k = 9; k <= 10; ++k) data += record("R" + std::to_string(k), packSingle(static_cast<float>(k * 1000)));
  const std::string tail = "0123456789";
  writeFile(file(), data + tail);

  loadBestTen(g.bestTen, g.state.driveLetter);
  EXPECT_EQ(g.bestTen.names[1], name1);
  EXPECT_FLOAT_EQ(g.bestTen.scores[1], 1.7014118e38f);
  EXPECT_EQ(g.bestTen.scores[3], 0.0f);
  EXPECT_EQ(g.bestTen.scores[4], -10.0f);

  EXPECT_THROW(showBestTen(g.bestTen), HostClosed);
  expectAt(7, 15, " 1  - -  1.701412E+38  - - - ");
  EXPECT_EQ(t.screen.cell(7, 44).ch, 1);  // name bytes show as glyphs
  EXPECT_EQ(t.screen.cell(7, 45).ch, 2);
  EXPECT_EQ(t.screen.cell(7, 47).ch, 0x80);
  expectAt(8, 15, " 2  - -  2.938736E-39  - - - TINY ");
  expectAt(10, 15, " 4  - - -10  - - - NEG ");
  expectAt(11, 15, " 5  - -  5.877474E-39  - - - SUB1 ");
  expectAt(12, 15, " 6  - -  5.877471E-39  - - - SUB2 ");
  EXPECT_EQ(g.bestTen.scores[7], 0.0f);
  EXPECT_EQ(g.bestTen.scores[8], 0.0f);

  // 300 beats place 2 (tiny) first, though places 7-10 are higher.
  g.state.score = 300;
  t.host.type("ME\r");
  EXPECT_THROW(placeScore(g.bestTen, g.state.score), HostClosed);
  EXPECT_EQ(g.bestTen.newRank, 2);
  std::string expected = name1 + huge + record("ME", packSingle(300)) + record("TINY", tiny) +
                         record("ODD", oddZero) + record("NEG", minusTen) + record("SUB1", sub1) +
                         record("SUB2", sub2) + record("ZA", zeroA) + record("ZB", zeroB) +
                         record("R9", packSingle(9000));
  EXPECT_EQ(readFile(file()), expected + tail);
  // The table shown after the insertion follows the same rule.
  expectAt(12, 15, " 6  - -  5.877474E-39  - - - SUB1 ");
}

// The listing shown outside the game: each score by the table screen's rule
// (an exact stored real included), names as their glyphs, blank places blank.
TEST_F(BestTenTest, ListingShowsWhatTheTableScreenShows) {
  std::string data = record("\x01" "ACE", packSingle(1500)) + record("TINY", bytes(0x00, 0x00, 0x00, 0x01));
  data += record("NEG", bytes(0x00, 0x00, 0xA0, 0x84));
  writeFile(file(), data);
  loadBestTen(g.bestTen, g.state.driveLetter);
  std::string want = " 1   1500  \u263A" "ACE\n 2   2.938736E-39  TINY\n 3  -10  NEG\n";
  for (int k = 4; k <= 9; ++k) want += " " + std::to_string(k) + "   0\n";
  want += "10   0\n";
  EXPECT_EQ(bestTenListing(g.bestTen), want);
}

TEST_F(BestTenTest, ShortFileReadsMissingBytesAsZero) {
  // Record 1 whole, then 11 bytes of record 2's name.
  writeFile(file(), record("ONE", bytes(0x00, 0x00, 0x7A, 0x88)) + "TWO-PARTIAL");
  loadBestTen(g.bestTen, g.state.driveLetter);
  EXPECT_EQ(g.bestTen.scores[1], 250.0f);
  EXPECT_EQ(g.bestTen.names[2], "TWO-PARTIAL" + std::string(14, '\0'));
  EXPECT_EQ(g.bestTen.scores[2], 0.0f);
  EXPECT_EQ(g.bestTen.names[10], std::string(25, '\0'));
}

TEST_F(BestTenTest, LoadWorksAgainAfterCloseAll) {
  loadBestTen(g.bestTen, g.state.driveLetter);
  t.drives.closeAll();
  loadBestTen(g.bestTen, g.state.driveLetter);
  g.state.score = 10;
  t.host.type("X\r");
  EXPECT_THROW(placeScore(g.bestTen, g.state.score), HostClosed);
  EXPECT_EQ(readFile(file()).size(), 290u);

  // Even a rewrite after the file was closed writes the table.
  t.drives.closeAll();
  g.state.score = 20;
  t.host.type("Y\r");
  EXPECT_THROW(placeScore(g.bestTen, g.state.score), HostClosed);
  EXPECT_EQ(readFile(file()).substr(0, 29), record("Y", packSingle(20)));
  EXPECT_EQ(readFile(file()).substr(29, 29), record("X", packSingle(10)));
}

// In a child process: files may not grow past `limit` bytes, and a write
// that tries is killed by SIGXFSZ.
[[noreturn]] void placeScoreWithFileLimit(Game& g, rlim_t limit) {
  rlimit r{limit, limit};
  setrlimit(RLIMIT_FSIZE, &r);
  signal(SIGXFSZ, SIG_DFL);
  try {
    placeScore(g.bestTen, g.state.score);
  } catch (...) {
  }
  _exit(0);
}

// The process is killed part way through the rewrite (the file size limit
// stops it at the sixth record): HISCORE.DAT must still hold the old table.
TEST_F(BestTenTest, KilledRewriteLeavesOldFileWhole) {
  // The child is a fork of this test, so it rewrites this test's file.
  GTEST_FLAG_SET(death_test_style, "fast");
  std::string old = table(fullTable()).substr(0, 100);
  writeFile(file(), old);
  loadBestTen(g.bestTen, g.state.driveLetter);
  g.state.score = 5000;
  t.host.type("NEW\r");
  EXPECT_EXIT(placeScoreWithFileLimit(g, 150), ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(readFile(file()), old);

  t.drives.closeAll();
  loadBestTen(g.bestTen, g.state.driveLetter);
  EXPECT_EQ(g.bestTen.names[1], "P1" + std::string(23, ' '));
  EXPECT_EQ(g.bestTen.scores[3], 800.0f);
}

}  // namespace
}  // namespace gd::test
