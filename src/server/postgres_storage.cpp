// SPDX-License-Identifier: GPL-3.0-or-later
// The table in PostgreSQL, shared by any number of server processes. Each
// request takes a connection from a small pool; a broken one is dropped.
#include <pqxx/pqxx>

#include <mutex>
#include <optional>

#include "server/storage_backends.h"
#include "server/storage_sql.h"

namespace gd::server {
namespace {

// Any key the whole database agrees on: migrations take it one at a time.
constexpr std::int64_t kMigrationLock = 0x676c696d6d6572;

// Columns are read by position, so every query whose rows pass through here must select id, score,
// name, clock, passes, ended, date and rank in that order.
StoredGame readGame(const pqxx::row& r) {
  StoredGame g;
  g.id = r[0].as<std::int64_t>();
  g.game.score = r[1].as<double>();
  g.game.name = r[2].as<std::string>();
  g.game.clock = r[3].as<double>();
  g.game.passes = r[4].as<std::int64_t>();
  g.game.ended = r[5].as<std::string>();
  g.date = r[6].as<std::string>();
  g.rank = r[7].as<std::int64_t>();
  return g;
}

class PostgresStorage final : public Storage {
 public:
  // Migrations run in one transaction under a transaction-scoped advisory lock. Servers starting
  // at the same time therefore migrate one after another, and the lock is released at commit.
  explicit PostgresStorage(std::string url) : url_(std::move(url)) {
    run([](pqxx::work& w) {
      w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
      w.exec(sql::kCreateVersionTable);
      pqxx::result v = w.exec(sql::kReadVersion);
      std::int64_t version = 0;
      // With no version row the database is new: version stays 0, kFirstVersion writes the row,
      // and every migration below runs.
      if (v.empty()) {
        w.exec(sql::kFirstVersion);
      } else {
        version = v[0][0].as<std::int64_t>();
      }
      const auto& steps = sql::migrations();
      // A version above the number of migrations this server knows means a newer schema, so
      // startup fails instead of touching it.
      if (version > static_cast<std::int64_t>(steps.size())) {
        throw StorageError("the database's schema (version " + std::to_string(version) +
                           ") is newer than this server's");
      }
      // Runs only the steps not yet applied. For example, version 2 with 5 steps runs steps[2] to
      // steps[4], then records 5. withTypes fills in PostgreSQL's BIGSERIAL and BYTEA types.
      for (auto i = static_cast<std::size_t>(version); i < steps.size(); ++i) {
        for (const std::string& statement : steps[i]) w.exec(withTypes(statement, "BIGSERIAL", "BYTEA"));
      }
      w.exec_params(sql::kSetVersion, static_cast<std::int64_t>(steps.size()));
      return 0;
    });
  }

  Submitted submit(const std::string& hash, const std::string& recording,
                   const std::vector<VerifiedGame>& games) override {
    return run([&](pqxx::work& w) {
      Submitted out;
      // No returned row means a recording with this hash is already stored. The branch below
      // returns its games with created left false.
      pqxx::result inserted =
          w.exec_params(sql::kInsertSubmission, hash, pqxx::binarystring(recording), utcNow());
      std::int64_t submission = 0;
      const auto gameByKey = [&](const std::string& key) -> std::optional<std::int64_t> {
        // An empty key never matches a stored game.
        if (key.empty()) return std::nullopt;
        pqxx::result found = w.exec_params(sql::kGameByKey, key);
        if (found.empty()) return std::nullopt;
        return found[0][0].as<std::int64_t>();
      };
      const auto readById = [&](std::int64_t id) {
        pqxx::result r = w.exec_params(sql::kGameById, id);
        if (r.empty()) return false;
        out.games.push_back(readGame(r[0]));
        return true;
      };
      if (inserted.empty()) {
        pqxx::result found = w.exec_params(sql::kSubmissionByHash, hash);
        if (found.empty()) throw StorageError("a stored recording vanished");
        submission = found[0][0].as<std::int64_t>();
        // Its games by their keys: some may be stored with an earlier recording.
        for (const VerifiedGame& g : games) {
          // A missing key becomes id 0, which BIGSERIAL never issues, so readById fails and the
          // loop stops early.
          if (!readById(gameByKey(g.key).value_or(0))) break;
        }
        // A short list falls back to the games stored under the submission itself, in
        // kGamesOfSubmission's order.
        if (out.games.size() != games.size()) {
          // Stored before games had keys: they are the recording's own.
          out.games.clear();
          for (const pqxx::row& r : w.exec_params(sql::kGamesOfSubmission, submission)) {
            out.games.push_back(readGame(r));
          }
        }
        return out;
      }
      submission = inserted[0][0].as<std::int64_t>();
      std::vector<std::int64_t> ids;
      for (std::size_t i = 0; i < games.size(); ++i) {
        const VerifiedGame& g = games[i];
        // An empty key is stored as NULL.
        const std::optional<std::string> key = g.key.empty() ? std::nullopt : std::optional<std::string>(g.key);
        pqxx::result added = w.exec_params(sql::kInsertGame, submission, static_cast<std::int64_t>(i), g.score,
                                           g.name, g.clock, g.passes, g.ended, key);
        // A returned row means the game is new. Otherwise the game already stored under the same
        // key is used, and a key that finds nothing is an error.
        if (!added.empty()) {
          ids.push_back(added[0][0].as<std::int64_t>());
          out.created = true;
          continue;
        }
        const std::optional<std::int64_t> stored = gameByKey(g.key);
        if (!stored) throw StorageError("a stored game vanished");
        ids.push_back(*stored);
      }
      // When no game is new the submission row is deleted, so a recording that adds nothing leaves
      // no row behind.
      if (!out.created) w.exec_params(sql::kDeleteSubmission, submission);
      // Games are read back in the order of games, whether new or already stored.
      for (std::int64_t id : ids) readById(id);
      return out;
    });
  }

  std::vector<StoredGame> best(int limit) override {
    return run<pqxx::nontransaction>([&](pqxx::nontransaction& w) {
      std::vector<StoredGame> out;
      for (const pqxx::row& r : w.exec_params(sql::kBest, static_cast<std::int64_t>(limit))) {
        out.push_back(readGame(r));
        // rank is the 1-based position in kBest's result, replacing the value read from column 7.
        out.back().rank = static_cast<std::int64_t>(out.size());
      }
      return out;
    });
  }

  std::optional<StoredGame> game(std::int64_t id) override {
    // A single read needs no transaction; see run.
    return run<pqxx::nontransaction>([&](pqxx::nontransaction& w) -> std::optional<StoredGame> {
      pqxx::result r = w.exec_params(sql::kGameById, id);
      if (r.empty()) return std::nullopt;
      return readGame(r[0]);
    });
  }

  std::optional<std::string> recording(std::int64_t gameId) override {
    return run<pqxx::nontransaction>([&](pqxx::nontransaction& w) -> std::optional<std::string> {
      pqxx::result r = w.exec_params(sql::kRecordingOfGame, gameId);
      if (r.empty()) return std::nullopt;
      // binarystring turns the BYTEA column back into the recording's raw bytes.
      return pqxx::binarystring(r[0][0]).str();
    });
  }

 private:
  // Runs one transaction on a pooled connection and commits it. A read of
  // one statement needs none (one round trip instead of three).
  template <typename Transaction = pqxx::work, typename F>
  auto run(F&& body) -> decltype(body(std::declval<Transaction&>())) {
    std::unique_ptr<pqxx::connection> c = take();
    try {
      Transaction w(*c);
      auto result = body(w);
      w.commit();
      give(std::move(c));
      return result;
    } catch (const pqxx::broken_connection& e) {
      throw StorageError(std::string("PostgreSQL connection lost: ") + e.what());
    } catch (const StorageError&) {
      // After any other error the connection is returned for reuse, and the transaction is dropped
      // uncommitted.
      give(std::move(c));
      throw;
    } catch (const std::exception& e) {
      give(std::move(c));
      throw StorageError(std::string("PostgreSQL: ") + e.what());
    }
  }

  std::unique_ptr<pqxx::connection> take() {
    {
      std::lock_guard lock(mutex_);
      // Reuses the most recently returned connection. A new one is opened outside the lock so a
      // slow connect does not block other requests.
      if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return c;
      }
    }
    try {
      return std::make_unique<pqxx::connection>(url_);
    } catch (const std::exception& e) {
      throw StorageError(std::string("cannot connect to PostgreSQL: ") + e.what());
    }
  }

  void give(std::unique_ptr<pqxx::connection> c) {
    // A closed connection is discarded instead of pooled.
    if (!c || !c->is_open()) return;
    std::lock_guard lock(mutex_);
    // Past kMaxIdle the connection is destroyed on return. This caps idle connections, though more
    // than that may be open at once while requests run.
    if (idle_.size() < kMaxIdle) idle_.push_back(std::move(c));
  }

  static constexpr std::size_t kMaxIdle = 16;
  std::string url_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace

std::unique_ptr<Storage> openPostgres(const std::string& url) { return std::make_unique<PostgresStorage>(url); }

}  // namespace gd::server
