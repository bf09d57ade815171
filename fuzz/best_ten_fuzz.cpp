// SPDX-License-Identifier: GPL-3.0-or-later
// The best-ten table fed a foreign HISCORE.DAT: loaded, shown, and a final
// score placed into it (a name typed with arbitrary keys through the line
// editor). Nothing may crash; when the score goes in, the table is the old
// one with the score inserted at the first place it beats, and the file
// written reads back as exactly that table.
//
// Input: 4 bytes of the final score as a stored real, one byte n and n keys
// for the name (a zero byte and the next byte make an extended key), then the
// file, at most kMaxFile bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "game_fixture.h"
#include "harness.h"
#include "scores/best_ten.h"

namespace {

constexpr std::size_t kMaxFile = 29 * 12;
constexpr int kPlaces = 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  gd::fuzz::Bytes in(data, size);
  std::string scoreBytes(in.take(4));
  scoreBytes.resize(4, '\0');
  const float score = gd::unpackSingle(scoreBytes);
  gd::fuzz::FuzzGame t;
  t.host.keys.push_back(gd::Key::ch(' '));  // leaves the first showing of the table
  for (int n = in.byte() % 48; n > 0 && !in.empty(); --n) {
    const uint8_t b = in.byte();
    t.host.keys.push_back(b != 0 ? gd::Key::ch(b) : gd::Key::extended(in.byte()));
  }
  t.host.keys.push_back(gd::Key::ch(13));
  t.host.keys.push_back(gd::Key::ch(' '));
  const std::string_view file = in.take(kMaxFile);
  const auto path = gd::fuzz::driveDir() / "HISCORE.DAT";
  gd::fuzz::writeFile(path, file);

  gd::BestTen& table = t.game.bestTen;
  std::array<float, kPlaces + 1> before{};
  bool placed = gd::fuzz::runToEnd([&] {
    gd::loadBestTen(table, "A");
    for (int k = 1; k <= kPlaces; ++k) {
      FUZZ_CHECK(table.names[k].size() == 25, std::to_string(table.names[k].size()));
      FUZZ_CHECK(std::isfinite(table.scores[k]), "");
      before[k] = table.scores[k];
    }
    gd::showBestTen(table);
    gd::placeScore(table, score);
  });
  if (!placed) return 0;

  // Where the score should have gone, by the table as it was read.
  int rank = 0;
  for (int k = 1; k <= kPlaces && rank == 0; ++k) {
    if (score > before[k]) rank = k;
  }
  if (rank == 0) {
    for (int k = 1; k <= kPlaces; ++k) FUZZ_CHECK(table.scores[k] == before[k], "a table without the score changed");
    return 0;
  }
  FUZZ_CHECK(table.newRank == rank, std::to_string(table.newRank) + " instead of " + std::to_string(rank));
  for (int k = 1; k <= kPlaces; ++k) {
    const float want = k < rank ? before[k] : (k == rank ? score : before[k - 1]);
    FUZZ_CHECK(table.scores[k] == want, "place " + std::to_string(k));
  }
  FUZZ_CHECK(table.names[rank].size() <= 25, table.names[rank]);

  // The file written holds that table: read it back on a fresh console.
  gd::fuzz::FuzzGame u;
  gd::loadBestTen(u.game.bestTen, "A");
  for (int k = 1; k <= kPlaces; ++k) {
    std::string name = table.names[k];
    name.resize(25, ' ');
    FUZZ_CHECK(u.game.bestTen.names[k] == name, "name of place " + std::to_string(k));
    FUZZ_CHECK(u.game.bestTen.scores[k] == table.scores[k], "score of place " + std::to_string(k));
  }
  return 0;
}
