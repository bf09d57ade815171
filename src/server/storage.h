// SPDX-License-Identifier: GPL-3.0-or-later
// The world table's storage: one interface, an SQLite file or a PostgreSQL
// database behind it. Nothing of the table is kept in a process: every call
// asks the database, so any number of servers can share one PostgreSQL.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/verifier.h"

namespace gd::server {

// A database that cannot be opened, migrated or used; what() says why.
struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct StoredGame {
  std::int64_t id = 0;
  std::int64_t rank = 0;  // place in the world table: 1 best; ties to the earlier game
  VerifiedGame game;
  std::string date;  // when its recording was first submitted, UTC, ISO 8601
};

struct Submitted {
  // false: the same recording, or every game it holds, was already stored
  bool created = false;
  std::vector<StoredGame> games;
};

class Storage {
 public:
  virtual ~Storage() = default;
  // Stores a verified recording and its games under the recording's content
  // hash, in one transaction; a recording already stored stays as it was and
  // its games are returned. A game whose key is already stored (the same game
  // inside another recording) is not added again: the stored one is returned
  // in its place, and the recording is kept only when one of its games is new.
  virtual Submitted submit(const std::string& hash, const std::string& recording,
                           const std::vector<VerifiedGame>& games) = 0;
  // The best games, best first.
  virtual std::vector<StoredGame> best(int limit) = 0;
  virtual std::optional<StoredGame> game(std::int64_t id) = 0;
  // The recording a game was derived from.
  virtual std::optional<std::string> recording(std::int64_t gameId) = 0;
};

// "postgresql://..." (or "postgres://...") opens PostgreSQL, anything else is
// an SQLite file (created if missing). The schema is brought to the current
// version before this returns.
std::unique_ptr<Storage> openStorage(const std::string& where);

// The SHA-256 of bytes, as 64 lower-case hex digits.
std::string contentHash(const std::string& bytes);

}  // namespace gd::server
