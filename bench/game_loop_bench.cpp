// SPDX-License-Identifier: GPL-3.0-or-later
// Passes per second of the main loop, run headless over whole clock cycles
// (100000 passes: every wave, barrier, fortress and large craft) with shots in
// flight, the ship moving and pods dropping.
#include <benchmark/benchmark.h>

#include "console/machine.h"
#include "game/game_loop.h"
#include "game/setup.h"
#include "support/test_console.h"

namespace {

using namespace gd;

constexpr int kCyclePasses = 100000;

// Every poll finds nothing but the keys the rig presses.
class IdleHost final : public Host {
 public:
  void fetchKeys(Keyboard&, bool) override {}
};

struct LoopRig {
  test::SilentSpeaker speaker;
  IdleHost host;
  Machine machine{host, test::standInSpeaker(speaker)};
  Keyboard& keyboard = machine.keyboard();
  Random& random = machine.random();
  Game game{machine.console()};

  LoopRig() {
    initGameState(game);
    setUpGame(game);
    random.seed(-29990);
  }

  // One cycle of passes. A fire every 3rd pass keeps up to five shots in
  // flight; a step every 5th pass moves the ship across the field. The
  // gauges are topped up so the game never ends.
  void runCycle() {
    GameState& s = game.state;
    for (int pass = 0; pass < kCyclePasses; ++pass) {
      if (pass % 3 == 0) keyboard.press(Key::ch('F'));
      else if (pass % 5 == 0) keyboard.press(Key::ch(pass % 2000 < 1000 ? 'L' : 'R'));
      mainLoopPass(game);
      if (s.fuelUsed > 30 || s.ammoUsed > 30) {
        s.fuelUsed = 0;
        s.ammoUsed = 0;
      }
      s.running = 1;
    }
  }
};

void BM_MainLoopCycle(benchmark::State& state) {
  LoopRig rig;
  int64_t passes = 0;
  for (auto _ : state) {
    rig.runCycle();
    passes += kCyclePasses;
  }
  state.SetItemsProcessed(passes);
  state.counters["passes_per_second"] =
      benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kIsRate);
  // The score shows that the shots really hit things.
  state.counters["score"] = rig.game.state.score;
}
BENCHMARK(BM_MainLoopCycle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
