// SPDX-License-Identifier: GPL-3.0-or-later
// Verification cost: real recordings replayed in-process, as the server does
// for each submission (fresh drives included). Counters: games and passes of
// the game loop verified per second, on one core.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "server/verifier.h"

namespace {

std::string recording(const char* name) {
  std::ifstream in(std::string(GLIMMER_SOURCE_DIR) + "/tests/server/recordings/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void verify(benchmark::State& state, const char* name) {
  const std::string keys = recording(name);
  const std::filesystem::path instructions = std::string(GLIMMER_BINARY_DIR) + "/data/INSTRUC.TXT";
  std::int64_t games = 0, passes = 0;
  for (auto _ : state) {
    const gd::server::Verdict v = gd::server::verifyRecording(keys, {}, instructions);
    if (v.status != 200) state.SkipWithError(v.reason.c_str());
    games += static_cast<std::int64_t>(v.games.size());
    for (const auto& g : v.games) passes += g.passes;
  }
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
  state.counters["passes/s"] = benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(verify, one_game, "game_ace.keys")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(verify, two_games, "two_games.keys")->Unit(benchmark::kMillisecond);
// A long game played by bench/long_game_search (clock 27,168 when it ends),
// the same recording verified 50 times over.
BENCHMARK_CAPTURE(verify, long_game, "long_game.keys")->Unit(benchmark::kMillisecond)->Iterations(50);

// The cost of a pass of play alone: a game left idle until its fuel runs
// out (some thousands of passes; it scores nothing, so it is refused after
// the whole replay). Counter: paced steps replayed per second.
void idleGame(benchmark::State& state) {
  const std::string keys =
      "key Space\ntype a\nkey Enter\nkey G\nidle 1\nkey Space\nkey Space\nkey n\nkey Space\nidle 1000000000\n";
  const std::filesystem::path instructions = std::string(GLIMMER_BINARY_DIR) + "/data/INSTRUC.TXT";
  std::int64_t steps = 0;
  for (auto _ : state) {
    const gd::server::Verdict v = gd::server::verifyRecording(keys, {}, instructions);
    steps += v.steps;
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["steps"] = benchmark::Counter(static_cast<double>(steps) / static_cast<double>(state.iterations()));
}
BENCHMARK(idleGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
