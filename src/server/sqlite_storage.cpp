// SPDX-License-Identifier: GPL-3.0-or-later
// The table in one SQLite file: a connection that writes and one that reads,
// each used by one thread at a time, so a write's commit never holds up the
// reads (WAL); other processes may open the same file (busy timeout).
#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <unordered_map>

#include "server/storage_backends.h"
#include "server/storage_sql.h"

namespace gd::server {
namespace {

// $N parameters become SQLite's ?N.
std::string sqliteText(const char* statement) {
  std::string s = statement;
  for (char& c : s) {
    // Every '$' becomes '?', and the number after it stays, so "$2" becomes "?2"; the shared
    // statements use '$' only for parameters.
    if (c == '$') c = '?';
  }
  return s;
}

// Wraps one prepared statement for one use, turning every SQLite failure into a StorageError with
// the connection's message.
class Statement {
 public:
  // Prepared here and owned, so the destructor finalizes it. A failed prepare throws before the
  // object exists, so no destructor runs.
  Statement(sqlite3* db, const std::string& text) : db_(db), owned_(true) {
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) fail();
  }
  // A statement prepared once and kept: it is reset for the next use.
  Statement(sqlite3* db, sqlite3_stmt* kept) : db_(db), stmt_(kept) {}
  // A kept statement is only reset and unbound, so the next use starts from its first row with no
  // leftover parameters; kept_ finalizes it when the storage is destroyed.
  ~Statement() {
    if (owned_) {
      sqlite3_finalize(stmt_);
    } else {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, std::int64_t v) { return check(sqlite3_bind_int64(stmt_, i, v)); }
  Statement& bind(int i, double v) { return check(sqlite3_bind_double(stmt_, i, v)); }
  Statement& bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away before step().
    return check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  Statement& bindNull(int i) { return check(sqlite3_bind_null(stmt_, i)); }
  Statement& bindBlob(int i, const std::string& v) {
    return check(sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  // True while a row is there to read.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // Any other result, such as SQLITE_BUSY after the busy timeout or a constraint failure,
    // throws.
    if (rc != SQLITE_DONE) fail();
    return false;
  }
  std::int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
  double real(int col) { return sqlite3_column_double(stmt_, col); }
  std::string text(int col) {
    // Read as a blob so TEXT and BLOB columns both come back byte for byte; a NULL column gives a
    // null pointer and so an empty string.
    const void* p = sqlite3_column_blob(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
  }

 private:
  Statement& check(int rc) {
    if (rc != SQLITE_OK) fail();
    return *this;
  }
  [[noreturn]] void fail() { throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_ = false;
};

// Column order follows the SQL's game columns: id, score, name, clock, passes, ended, submission
// date, rank.
StoredGame readGame(Statement& s) {
  StoredGame g;
  g.id = s.integer(0);
  g.game.score = s.real(1);
  g.game.name = s.text(2);
  g.game.clock = s.real(3);
  g.game.passes = s.integer(4);
  g.game.ended = s.text(5);
  g.date = s.text(6);
  g.rank = s.integer(7);
  return g;
}

class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(const std::string& path) {
    db_ = open(path);
    try {
      // WAL is set through the writer, and only then is the reader opened.
      exec("PRAGMA journal_mode=WAL");
      exec("PRAGMA foreign_keys=ON");
      migrate();
      // An in-memory database is the one connection's alone.
      reader_ = path == ":memory:" ? db_ : open(path);
    } catch (...) {
      // Only the writer needs closing here: when the reader's open fails, open closes that handle
      // itself.
      sqlite3_close(db_);
      throw;
    }
    // With one shared connection, reads take the writer's mutex, so the two paths never use the
    // handle at once.
    readMutex_ = reader_ == db_ ? &mutex_ : &ownReadMutex_;
  }
  ~SqliteStorage() override {
    // Kept statements are finalized before their connection closes.
    for (auto& [text, stmt] : kept_) sqlite3_finalize(stmt);
    if (reader_ != db_) sqlite3_close(reader_);
    sqlite3_close(db_);
  }

  Submitted submit(const std::string& hash, const std::string& recording,
                   const std::vector<VerifiedGame>& games) override {
    // Serializes this process's writes on the one writing connection; BEGIN IMMEDIATE does the
    // same across processes.
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    Submitted out;
    std::int64_t submission = 0;
    {
      // ON CONFLICT DO NOTHING RETURNING gives a row only when the hash is new, so step() tells
      // new from already stored.
      Statement insert(db_, sqliteText(sql::kInsertSubmission));
      insert.bind(1, hash).bindBlob(2, recording).bind(3, utcNow());
      out.created = insert.step();
      if (out.created) submission = insert.integer(0);
    }
    if (!out.created) {
      Statement find(db_, sqliteText(sql::kSubmissionByHash));
      find.bind(1, hash);
      if (!find.step()) throw StorageError("a stored recording vanished");
      submission = find.integer(0);
      // Its games by their keys: some may be stored with an earlier recording.
      for (const VerifiedGame& g : games) {
        Statement read(db_, sqliteText(sql::kGameById));
        // A game whose key is empty or not found binds 0; when that finds no row the loop stops
        // short and the list is rebuilt below.
        read.bind(1, gameByKey(g.key).value_or(0));
        if (!read.step()) break;
        out.games.push_back(readGame(read));
      }
      if (out.games.size() != games.size()) {
        // Stored before games had keys: they are the recording's own.
        out.games.clear();
        Statement read(db_, sqliteText(sql::kGamesOfSubmission));
        read.bind(1, submission);
        while (read.step()) out.games.push_back(readGame(read));
      }
      t.commit();
      return out;
    }
    std::vector<std::int64_t> ids;
    bool anyNew = false;
    for (std::size_t i = 0; i < games.size(); ++i) {
      Statement g(db_, sqliteText(sql::kInsertGame));
      g.bind(1, submission).bind(2, static_cast<std::int64_t>(i)).bind(3, games[i].score);
      g.bind(4, games[i].name).bind(5, games[i].clock).bind(6, games[i].passes).bind(7, games[i].ended);
      // A NULL key never collides in the unique index, so a keyless game is always inserted.
      if (games[i].key.empty()) {
        g.bindNull(8);
      } else {
        g.bind(8, games[i].key);
      }
      // A row back means the game is new; no row means its key was already stored, and the stored
      // game's id takes its place.
      if (g.step()) {
        ids.push_back(g.integer(0));
        anyNew = true;
        continue;
      }
      const std::optional<std::int64_t> stored = gameByKey(games[i].key);
      if (!stored) throw StorageError("a stored game vanished");
      ids.push_back(*stored);
    }
    // Every game was already stored with another recording, so the submission just inserted is
    // removed again.
    if (!anyNew) {
      Statement drop(db_, sqliteText(sql::kDeleteSubmission));
      drop.bind(1, submission);
      drop.step();
    }
    out.created = anyNew;
    // Read back after the inserts so each game carries its current rank and its submission's date,
    // in the order of games.
    for (std::int64_t id : ids) {
      Statement read(db_, sqliteText(sql::kGameById));
      read.bind(1, id);
      if (read.step()) out.games.push_back(readGame(read));
    }
    t.commit();
    return out;
  }

  std::vector<StoredGame> best(int limit) override {
    std::lock_guard lock(*readMutex_);
    Statement s(reader_, kept(sql::kBest));
    s.bind(1, static_cast<std::int64_t>(limit));
    std::vector<StoredGame> out;
    while (s.step()) {
      out.push_back(readGame(s));
      // kBest selects 0 as the rank; rows come best first, so the place in the list is the rank, 1
      // for the first.
      out.back().rank = static_cast<std::int64_t>(out.size());
    }
    return out;
  }

  std::optional<StoredGame> game(std::int64_t id) override {
    std::lock_guard lock(*readMutex_);
    Statement s(reader_, kept(sql::kGameById));
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readGame(s);
  }

  std::optional<std::string> recording(std::int64_t gameId) override {
    std::lock_guard lock(*readMutex_);
    Statement s(reader_, kept(sql::kRecordingOfGame));
    s.bind(1, gameId);
    if (!s.step()) return std::nullopt;
    return s.text(0);
  }

 private:
  // Rolled back unless committed; BEGIN IMMEDIATE takes the write lock at
  // once, so two processes never both read and then both write.
  class Transaction {
   public:
    // A failed BEGIN throws from the constructor, so any existing Transaction has an open
    // transaction to roll back.
    explicit Transaction(SqliteStorage& s) : s_(s) { s_.exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
      // Called directly rather than through exec so the destructor never throws; its result is
      // ignored.
      if (!done_) sqlite3_exec(s_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
      s_.exec("COMMIT");
      done_ = true;
    }

   private:
    SqliteStorage& s_;
    bool done_ = false;
  };

  // The game stored under `key` (called in a write transaction).
  std::optional<std::int64_t> gameByKey(const std::string& key) {
    // Keyless games are stored with NULL, so an empty key matches nothing.
    if (key.empty()) return std::nullopt;
    Statement find(db_, sqliteText(sql::kGameByKey));
    find.bind(1, key);
    if (!find.step()) return std::nullopt;
    return find.integer(0);
  }

  // The reading connection's statement for `text`, prepared on first use
  // (called with the read lock held).
  sqlite3_stmt* kept(const char* text) {
    // Keyed by the pointer, not the text, so each sql constant maps to one entry; operator[]
    // leaves a null entry on first use, which the prepare fills.
    sqlite3_stmt*& stmt = kept_[text];
    if (stmt == nullptr && sqlite3_prepare_v2(reader_, sqliteText(text).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      // The null entry is removed so a later call tries the prepare again.
      kept_.erase(text);
      throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(reader_));
    }
    return stmt;
  }

  static sqlite3* open(const std::string& path) {
    sqlite3* db = nullptr;
    // NOMUTEX drops SQLite's own locking of the connection; the class's mutexes keep each
    // connection to one thread at a time.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // A failed open may still hand back a handle holding the message, which must be closed; no
      // handle means SQLite could not allocate one.
      std::string why = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      throw StorageError("cannot open SQLite database: " + why);
    }
    // Waits up to 10 seconds for another connection's lock before a statement fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10'000);
    return db;
  }

  void exec(const std::string& text) {
    char* error = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string why = error ? error : "unknown error";
      // The message is SQLite's allocation and is freed with sqlite3_free.
      sqlite3_free(error);
      throw StorageError("SQLite: " + why);
    }
  }

  void migrate() {
    // The whole upgrade runs in one write transaction, rolled back if any step throws.
    Transaction t(*this);
    exec(sql::kCreateVersionTable);
    // -1 stays when the version table has no row yet, as in a new file.
    std::int64_t version = -1;
    {
      Statement s(db_, sql::kReadVersion);
      if (s.step()) version = s.integer(0);
    }
    if (version < 0) {
      exec(sql::kFirstVersion);
      version = 0;
    }
    const auto& steps = sql::migrations();
    // Version N means the first N steps have run, so a number past the known steps is refused.
    if (version > static_cast<std::int64_t>(steps.size())) {
      throw StorageError("the database's schema (version " + std::to_string(version) +
                         ") is newer than this server's");
    }
    // Example: a file at version 1 with two steps runs only steps[1], adding game_key, then
    // records version 2.
    for (auto v = static_cast<std::size_t>(version); v < steps.size(); ++v) {
      // INTEGER makes each id column SQLite's row id, assigned on insert.
      for (const std::string& statement : steps[v]) exec(withTypes(statement, "INTEGER", "BLOB"));
    }
    Statement set(db_, sqliteText(sql::kSetVersion));
    set.bind(1, static_cast<std::int64_t>(steps.size()));
    set.step();
    t.commit();
  }

  sqlite3* db_ = nullptr;  // writes (and the migration)
  // Held by every write, and by reads too when reader_ is db_.
  std::mutex mutex_;
  sqlite3* reader_ = nullptr;
  std::mutex ownReadMutex_;
  // Points to mutex_ or ownReadMutex_, whichever guards reader_.
  std::mutex* readMutex_ = nullptr;
  // Statements prepared on reader_, owned here and reused by the read calls under the read lock.
  std::unordered_map<const char*, sqlite3_stmt*> kept_;
};

}  // namespace

std::unique_ptr<Storage> openSqlite(const std::string& path) { return std::make_unique<SqliteStorage>(path); }

}  // namespace gd::server
