// SPDX-License-Identifier: GPL-3.0-or-later
// Verification of a recording: it is replayed on a fresh machine (temporary
// drives holding the shipped instruction file and no best ten), and every
// number of a result is what the replay shows, never what a client says.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gd {
class KeyPlayer;
struct Game;
}  // namespace gd

namespace gd::server {

struct ReplayLimits {
  // Paced steps of the program in all (passes of the game loop, the title
  // screen's polls, the tally's and flashing's steps, sound waits).
  std::int64_t maxSteps = 20'000'000;
  // CPU time of the replaying thread, in milliseconds.
  std::int64_t maxCpuMs = 10'000;
};

// One game the recording played to the end and entered in the best ten.
struct VerifiedGame {
  double score = 0;
  std::string name;  // as typed, each byte shown as its code-page-437 glyph (UTF-8)
  double clock = 0;  // the game clock when it ended
  std::int64_t passes = 0;  // passes of the game loop it took
  std::string ended;        // the supply that ran out: FUEL or AMMO
  // The game's identity: the SHA-256 of every key and empty poll its replay
  // consumed from the recording's start to its end, and of what was derived.
  // A longer recording from the same start holds the same game under the
  // same key; storage keeps one entry per key (none kept: no key).
  std::string key;
};

struct Verdict {
  // 200 verified; 400 malformed or holding a step other than keys and waits;
  // 422 no game finished with a name, or over the bounds.
  int status = 200;
  std::string reason;  // one line, safe to show, for every status but 200
  std::vector<VerifiedGame> games;
  std::int64_t steps = 0;  // paced steps the replay took
};

// Replays the recording's bytes. `instructions` is the shipped instruction
// file copied into each drive (none if empty). Thread-safe: each call has
// its own machine and drives.
Verdict verifyRecording(std::string_view recording, const ReplayLimits& limits,
                        const std::filesystem::path& instructions);

// Replays the steps `player` gives (it may wait for more as they come) on a
// fresh machine to their end, or to a bound (422). The verdict's games are
// every game placed in the best ten, none refused for being absent.
// `started` is shown the game before it runs (to watch it as it plays).
Verdict replaySteps(KeyPlayer& player, const ReplayLimits& limits, const std::filesystem::path& instructions,
                    const std::function<void(Game&)>& started = {});

}  // namespace gd::server
