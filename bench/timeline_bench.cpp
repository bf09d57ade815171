// SPDX-License-Identifier: GPL-3.0-or-later
// A jump in a watched recording replays it from the start at full speed. This
// measures the longest jump there is in a recording of about 400,000 passes:
// the first look at the whole recording (every pass at full speed, then the
// restart), which is what a jump to its last pass costs, through the paced
// host, the timeline and the whole program.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/paced_host.h"
#include "console/timeline.h"
#include "session/watched_run.h"
#include "support/test_console.h"

namespace {

using namespace gd;

// A recording of the start, then the demonstration watched for `passes`
// passes: raiders, pods and shots as in a game, and only a key ends it.
std::vector<keyscript::Step> longRecording(int passes) {
  std::ostringstream script;
  script << "key Space\ntype A\nkey Enter\nkey G\nidle 1\nkey Space\nkey Space\nkey Y\nidle " << passes << "\n";
  std::istringstream in(script.str());
  return keyscript::parseScript(in);
}

struct Landed {};

// No clock to wait for: the first pass shown after the look ends the run.
class LandingHost final : public PacedHost {
 public:
  LandingHost() : PacedHost(PacedOptions{}) {}

 private:
  void sleepUntil(std::optional<Clock::time_point>) override {}
  bool present(const TextScreen&, bool, const ScreenCursor&) override { throw Landed{}; }
};

uint64_t lookAtWholeRecording(const std::vector<keyscript::Step>& steps) {
  Timeline timeline(
      [&steps, at = std::size_t{0}]() mutable -> std::optional<keyscript::Step> {
        if (at == steps.size()) return std::nullopt;
        return steps[at++];
      },
      20);
  LandingHost host;
  host.watch(&timeline);
  test::SilentSpeaker speaker;
  MachineOptions o = test::standInSpeaker(speaker);
  o.keyboard = timeline.keyboardOptions(kPcKeyQueue);
  Machine machine(host, std::move(o));
  test::TempDir a, b;
  try {
    runWatched(machine, &timeline, GameOptions{}, [&] {
      machine.drives().map('A', a.path);
      machine.drives().map('B', b.path);
    });
  } catch (const Landed&) {
  } catch (const HostClosed&) {
  }
  return timeline.lastPass();
}

void BM_JumpToTheLastPass(benchmark::State& state) {
  const std::vector<keyscript::Step> steps = longRecording(static_cast<int>(state.range(0)));
  uint64_t passes = 0;
  for (auto _ : state) passes = lookAtWholeRecording(steps);
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_JumpToTheLastPass)->Arg(400000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
