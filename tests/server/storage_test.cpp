// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

namespace gd::server {
namespace {

namespace fs = std::filesystem;

// Each test gets a new empty temporary folder, removed afterwards; file() names a database inside
// it that openStorage creates on first use.
class SqliteStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "glimmerdome-db-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file() const { return (dir_ / "world.db").string(); }

  fs::path dir_;
};

// Builds a verified game with the given score and name; every other field is fixed and the key is
// empty.
VerifiedGame game(double score, std::string name) {
  return {.score = score, .name = std::move(name), .clock = 500, .passes = 500, .ended = "FUEL", .key = {}};
}

// Scores of 100 FIRST, 300 TOP, 100 SECOND and 100 THIRD go in in that order. The 100s therefore
// keep submission order behind TOP, and THIRD is already ranked 4 in its own submission's answer.
TEST_F(SqliteStorageTest, RanksBestFirstWithTiesToTheEarlierGame) {
  auto db = openStorage(file());
  db->submit("h1", "rec one", {game(100, "FIRST")});
  db->submit("h2", "rec two", {game(300, "TOP"), game(100, "SECOND")});
  const Submitted third = db->submit("h3", "rec three", {game(100, "THIRD")});
  ASSERT_EQ(third.games.size(), 1u);
  EXPECT_EQ(third.games[0].rank, 4);

  const std::vector<StoredGame> best = db->best(10);
  ASSERT_EQ(best.size(), 4u);
  const char* order[] = {"TOP", "FIRST", "SECOND", "THIRD"};
  for (std::size_t i = 0; i < best.size(); ++i) {
    EXPECT_EQ(best[i].game.name, order[i]);
    EXPECT_EQ(best[i].rank, static_cast<std::int64_t>(i + 1));
    // A single game's rank agrees with its place in the table.
    EXPECT_EQ(db->game(best[i].id)->rank, best[i].rank);
  }
  // best caps how many games it returns.
  EXPECT_EQ(db->best(2).size(), 2u);
}

// A hash seen before stores nothing: created is false and the answer carries the ids the first
// submission got.
TEST_F(SqliteStorageTest, TheSameRecordingTwiceIsOneEntry) {
  auto db = openStorage(file());
  const Submitted first = db->submit("same", "keys", {game(50, "ANN"), game(70, "BEN")});
  const Submitted again = db->submit("same", "keys", {game(50, "ANN"), game(70, "BEN")});
  EXPECT_TRUE(first.created);
  EXPECT_FALSE(again.created);
  ASSERT_EQ(again.games.size(), 2u);
  EXPECT_EQ(again.games[0].id, first.games[0].id);
  EXPECT_EQ(again.games[1].id, first.games[1].id);
  EXPECT_EQ(db->best(1000).size(), 2u);
}

TEST_F(SqliteStorageTest, AGameAlreadyStoredUnderItsKeyIsAnsweredNotAddedAgain) {
  auto db = openStorage(file());
  // Both games carry keys, so a later recording holding the same game is matched by key even under
  // a new hash.
  VerifiedGame ace = game(20, "ACE"), bob = game(220, "BOB");
  ace.key = "game-ace";
  bob.key = "game-bob";
  const Submitted first = db->submit("short", "keys to ACE", {ace});
  // A longer recording from the same start: ACE again, then a new game.
  const Submitted longer = db->submit("long", "keys to ACE, then BOB", {ace, bob});
  EXPECT_TRUE(longer.created);
  ASSERT_EQ(longer.games.size(), 2u);
  EXPECT_EQ(longer.games[0].id, first.games.at(0).id);
  EXPECT_EQ(longer.games[1].game.name, "BOB");
  // BOB's 220 outranks ACE's 20, so the new game takes rank 1 and the earlier one moves to 2.
  EXPECT_EQ(longer.games[1].rank, 1);
  EXPECT_EQ(longer.games[0].rank, 2);
  // Longer still, but nothing new in it: every game answered, none added.
  const Submitted repeat = db->submit("longer", "keys to ACE, BOB and a while more", {ace, bob});
  // created stays false although the hash is new, because every game in the recording is already
  // stored.
  EXPECT_FALSE(repeat.created);
  ASSERT_EQ(repeat.games.size(), 2u);
  EXPECT_EQ(repeat.games[1].id, longer.games[1].id);
  const std::vector<StoredGame> best = db->best(1000);
  ASSERT_EQ(best.size(), 2u);
  // The first recording that held a game is the one it plays back from.
  EXPECT_EQ(db->recording(first.games[0].id), "keys to ACE");
  EXPECT_EQ(db->recording(longer.games[1].id), "keys to ACE, then BOB");
}

// A version 1 database is built by hand, with no key column on games; openStorage has to upgrade
// it and keep its submission and game rows.
TEST_F(SqliteStorageTest, MigratesATableStoredBeforeGamesHadKeys) {
  {
    // The first schema, as a server of that version left it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    const char* schema =
        "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);"
        "CREATE TABLE submissions (id INTEGER PRIMARY KEY, hash TEXT NOT NULL UNIQUE, recording BLOB NOT NULL,"
        " submitted_at TEXT NOT NULL);"
        "CREATE TABLE games (id INTEGER PRIMARY KEY, submission_id BIGINT NOT NULL REFERENCES submissions(id),"
        " seq INTEGER NOT NULL, score DOUBLE PRECISION NOT NULL, name TEXT NOT NULL,"
        " clock DOUBLE PRECISION NOT NULL, passes BIGINT NOT NULL, ended TEXT NOT NULL);"
        "CREATE INDEX games_by_rank ON games (score DESC, id);"
        "INSERT INTO submissions VALUES (1, 'old', 'old keys', '2026-01-01T00:00:00Z');"
        "INSERT INTO games VALUES (1, 1, 0, 300, 'OLD', 900, 900, 'AMMO');";
    // sqlite3_exec runs the statements in the string in turn; the error text is printed only on
    // failure.
    EXPECT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  auto db = openStorage(file());
  VerifiedGame old = game(300, "OLD"), fresh = game(100, "NEW");
  old.key = "old-game";
  fresh.key = "new-game";
  // The old recording sent again: its own games, though they have no key.
  const Submitted again = db->submit("old", "old keys", {old});
  EXPECT_FALSE(again.created);
  ASSERT_EQ(again.games.size(), 1u);
  // The old game is found under the old hash and answered with its original id 1.
  EXPECT_EQ(again.games[0].id, 1);
  const Submitted added = db->submit("new", "new keys", {fresh});
  EXPECT_TRUE(added.created);
  // A new hash holding a game whose key is already stored gets back that game's id.
  EXPECT_TRUE(db->submit("newer", "new keys and more", {fresh}).games.at(0).id == added.games.at(0).id);
  const std::vector<StoredGame> best = db->best(10);
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[0].game.name, "OLD");
  // The date shown is the old row's submitted_at, unchanged by the upgrade.
  EXPECT_EQ(best[0].date, "2026-01-01T00:00:00Z");
}

TEST_F(SqliteStorageTest, KeepsNamesAndRecordingsByteForByteAcrossReopening) {
  const std::string sqlish = "x'); DROP TABLE games; --";
  // The length 19 is given so the embedded NUL byte stays part of the string instead of ending it.
  const std::string recording("key Space\n\x00\xff binary", 19);
  std::int64_t id = 0;
  {
    auto db = openStorage(file());
    id = db->submit("h", recording, {game(10, sqlish)}).games.at(0).id;
  }
  // The name is compared byte for byte, so text shaped like SQL must come back exactly as it was
  // submitted.
  auto db = openStorage(file());  // the schema is already current: nothing is redone
  ASSERT_TRUE(db->game(id).has_value());
  EXPECT_EQ(db->game(id)->game.name, sqlish);
  EXPECT_EQ(db->recording(id), recording);
  // Only one game was stored, so id + 1 has neither a game nor a recording.
  EXPECT_FALSE(db->game(id + 1).has_value());
  EXPECT_FALSE(db->recording(id + 1).has_value());
}

// Both a folder and a text file at the database path make openStorage throw StorageError.
TEST_F(SqliteStorageTest, RefusesAFileThatIsNotADatabase) {
  fs::create_directory(dir_ / "folder");
  EXPECT_THROW(openStorage((dir_ / "folder").string()), StorageError);
  {
    std::FILE* f = std::fopen(file().c_str(), "w");
    std::fputs("this is not a database file, but text long enough to look at..............", f);
    std::fclose(f);
  }
  EXPECT_THROW(openStorage(file()), StorageError);
}

// contentHash gives the digest as 64 lowercase hex characters, checked against two fixed inputs.
TEST(ContentHash, IsTheSha256OfTheBytes) {
  EXPECT_EQ(contentHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(contentHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace gd::server
