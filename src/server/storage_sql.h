// SPDX-License-Identifier: GPL-3.0-or-later
// The SQL both databases run: the same statements, with $N parameters
// (rewritten to ?N for SQLite). Only the types of two columns differ.
#pragma once
#include <string>
#include <vector>

namespace gd::server::sql {

// Schema versions, oldest first; version N is reached by running entry N-1.
// `blob` and `serial` are replaced by each database's own type names.
inline const std::vector<std::vector<std::string>>& migrations() {
  static const std::vector<std::vector<std::string>> steps = {
      {
          "CREATE TABLE submissions (id {serial} PRIMARY KEY, hash TEXT NOT NULL UNIQUE, "
          "recording {blob} NOT NULL, submitted_at TEXT NOT NULL)",
          "CREATE TABLE games (id {serial} PRIMARY KEY, "
          "submission_id BIGINT NOT NULL REFERENCES submissions(id), seq INTEGER NOT NULL, "
          "score DOUBLE PRECISION NOT NULL, name TEXT NOT NULL, clock DOUBLE PRECISION NOT NULL, "
          "passes BIGINT NOT NULL, ended TEXT NOT NULL)",
          "CREATE INDEX games_by_rank ON games (score DESC, id)",
          "CREATE INDEX games_by_submission ON games (submission_id, seq)",
      },
      {
          // A game is kept once however many recordings hold it; games stored
          // before keys were kept have none and stay as they are.
          "ALTER TABLE games ADD COLUMN game_key TEXT",
          "CREATE UNIQUE INDEX games_by_key ON games (game_key)",
      },
  };
  return steps;
}

inline const char* kCreateVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
inline const char* kReadVersion = "SELECT version FROM schema_version";
inline const char* kFirstVersion = "INSERT INTO schema_version (version) VALUES (0)";
inline const char* kSetVersion = "UPDATE schema_version SET version = $1";

inline const char* kInsertSubmission =
    "INSERT INTO submissions (hash, recording, submitted_at) VALUES ($1, $2, $3) "
    "ON CONFLICT (hash) DO NOTHING RETURNING id";
inline const char* kSubmissionByHash = "SELECT id FROM submissions WHERE hash = $1";
// No row back: a game under that key is already stored.
inline const char* kInsertGame =
    "INSERT INTO games (submission_id, seq, score, name, clock, passes, ended, game_key) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (game_key) DO NOTHING RETURNING id";
inline const char* kGameByKey = "SELECT id FROM games WHERE game_key = $1";
// A new recording that holds only games already stored is not kept.
inline const char* kDeleteSubmission = "DELETE FROM submissions WHERE id = $1";

// Columns 1-9 of every game read: id, score, name, clock, passes, ended,
// date, rank.
#define GD_GAME_COLUMNS                                                                          \
  "g.id, g.score, g.name, g.clock, g.passes, g.ended, s.submitted_at, "                          \
  "(SELECT COUNT(*) FROM games o WHERE o.score > g.score OR (o.score = g.score AND o.id < g.id)) + 1"
inline const char* kGamesOfSubmission =
    "SELECT " GD_GAME_COLUMNS " FROM games g JOIN submissions s ON s.id = g.submission_id "
    "WHERE g.submission_id = $1 ORDER BY g.seq";
inline const char* kGameById =
    "SELECT " GD_GAME_COLUMNS " FROM games g JOIN submissions s ON s.id = g.submission_id WHERE g.id = $1";
// Best first, ties to the earlier game; the rank is the row's place.
inline const char* kBest =
    "SELECT g.id, g.score, g.name, g.clock, g.passes, g.ended, s.submitted_at, 0 "
    "FROM games g JOIN submissions s ON s.id = g.submission_id ORDER BY g.score DESC, g.id LIMIT $1";
inline const char* kRecordingOfGame =
    "SELECT s.recording FROM games g JOIN submissions s ON s.id = g.submission_id WHERE g.id = $1";
#undef GD_GAME_COLUMNS

}  // namespace gd::server::sql
