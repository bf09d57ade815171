// SPDX-License-Identifier: GPL-3.0-or-later
// The best-ten table and its file HISCORE.DAT.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/one_based.h"

namespace gd {

// The table, its file and the console it is shown on. The game hands it the
// drive at each load and the final score to place; the table knows nothing
// else of the game.
struct BestTen {
  static constexpr int kPlaces = 10;

  explicit BestTen(Console& console) : con(console) {}

  Console& con;
  // The drive of the last load; the rewrite goes back to it.
  std::string driveLetter;
  // Place 1 first, place 10 the lowest.
  OneBased<std::string, kPlaces> names;
  OneBased<float, kPlaces> scores;
  // The stored bytes each score came from (its stored real once the game
  // placed it), so an entry the game did not change is shown and written back
  // exactly as the file held it, even where a single cannot hold its value.
  OneBased<std::string, kPlaces> scoreBytes;
  // The place the last inserted score took.
  int16_t newRank = 0;
  // HISCORE.DAT, open from loadBestTen until the next closeAll.
  std::unique_ptr<RecordFile> file;
  // Told of each score the table takes, once its name is typed and the table
  // written (a replay that verifies recordings listens; play does not).
  std::function<void(int rank, float score, const std::string& name)> scorePlaced;
};

void loadBestTen(BestTen& t, const std::string& driveLetter);
// The score of place k as the table shows it (a stored real the game did not
// change by its exact value), without the number's trailing space.
std::string scoreText(const BestTen& t, int k);
void showBestTen(BestTen& t);
void placeScore(BestTen& t, float score);
void insertBestScore(BestTen& t, float score);
// The loaded table as text, one line a place: the place, the score as the
// table's screen shows it, and the name (code page 437 as UTF-8, trailing
// blanks dropped). For showing it outside the game.
std::string bestTenListing(const BestTen& t);

}  // namespace gd
