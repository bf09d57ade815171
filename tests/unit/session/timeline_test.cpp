// SPDX-License-Identifier: GPL-3.0-or-later
// Watching a recording with the timeline on a paced host with a fake clock:
// every place a control lands on shows the screen a plain run of the same
// recording shows when stopped at that pass.
#include "console/timeline.h"

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/errors.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/paced_host.h"
#include "session/session.h"
#include "session/watched_run.h"
#include "support/test_console.h"

namespace gd {
namespace {

using namespace std::chrono_literals;
using Clock = PacedHost::Clock;
using keyscript::Step;

std::vector<Step> loadScript(const std::string& name) {
  std::ifstream in(std::string(GLIMMER_SOURCE_DIR) + "/tests/scripts/" + name);
  return keyscript::parseScript(in);
}

// Plays parsed steps, then nothing.
class StepPlayer final : public KeyPlayer {
 public:
  explicit StepPlayer(std::vector<Step> steps) : steps_(std::move(steps)) {}
  std::optional<Step> next() override {
    if (at_ == steps_.size()) return std::nullopt;
    return steps_[at_++];
  }
  void screenReached(const Step&, const TextScreen&) override {}

 private:
  std::vector<Step> steps_;
  std::size_t at_ = 0;
};

// Fresh empty drives for each run, so a replay finds them as the first run did.
struct FreshDrives {
  std::vector<std::unique_ptr<test::TempDir>> dirs;
  void mapOn(Drives& drives) {
    for (char letter : {'A', 'B'}) {
      dirs.push_back(std::make_unique<test::TempDir>());
      drives.map(letter, dirs.back()->path);
    }
  }
};

// The reference: the recording played with no clock at all, stopped when the
// program hands over its pass number `stopAt`.
TextScreen::Cells screenAtPass(const std::vector<Step>& steps, uint64_t stopAt) {
  struct Stopped {};
  class StopHost final : public Host {
   public:
    explicit StopHost(uint64_t stopAt) : stopAt_(stopAt) {}
    void fetchKeys(Keyboard&, bool) override { throw HostClosed{}; }
    void pace(Pace) override {
      if (++passes_ == stopAt_) throw Stopped{};
    }

   private:
    uint64_t stopAt_;
    uint64_t passes_ = 0;
  } host(stopAt);
  test::SilentSpeaker speaker;
  StepPlayer player(steps);
  MachineOptions o = test::standInSpeaker(speaker);
  o.keyboard.player = &player;
  Machine machine(host, std::move(o));
  FreshDrives drives;
  drives.mapOn(machine.drives());
  Game game(machine.console());
  try {
    runProgram(game);
  } catch (const Stopped&) {
  }
  return machine.screen().cells();
}

// A paced host on a fake clock. Each sleep while the timeline is paused (a
// sleep with no deadline) first notes where it stands, then presses the next
// keys of `keys` (one or more at once); the first come at the first sleep of all.
class WatchHost final : public PacedHost {
 public:
  explicit WatchHost(Timeline& timeline) : PacedHost(PacedOptions{}), timeline_(timeline) {}

  struct Stop {
    uint64_t pass;
    TextScreen::Cells cells;
    std::string status;
  };
  std::vector<std::vector<Key>> keys;
  std::vector<Stop> stops;
  Clock::time_point clock{std::chrono::hours(1)};
  const TextScreen* shown = nullptr;

 private:
  Clock::time_point now() const override { return clock; }
  void sleepUntil(std::optional<Clock::time_point> deadline) override {
    const bool paused = !deadline;
    if (paused || (next_ == 0 && !keys.empty())) {
      if (paused && shown != nullptr) stops.push_back({timeline_.passNumber(), shown->cells(), timeline_.statusText()});
      if (next_ == keys.size()) {
        quit();
        return;
      }
      for (const Key& k : keys[next_++]) key(k, false);
      return;
    }
    clock = std::max(clock, *deadline);
  }
  bool present(const TextScreen& screen, bool, const ScreenCursor&) override {
    shown = &screen;
    return false;
  }

  Timeline& timeline_;
  std::size_t next_ = 0;
};

// A timeline watching `steps` on a WatchHost, run to its end by runWatched.
struct WatchRig {
  explicit WatchRig(const std::vector<Step>& steps)
      : timeline([steps, at = std::size_t{0}]() mutable -> std::optional<Step> {
          if (at == steps.size()) return std::nullopt;
          return steps[at++];
        },
                 20),
        host(timeline) {
    host.watch(&timeline);
    MachineOptions o = test::standInSpeaker(speaker);
    o.keyboard = timeline.keyboardOptions(0);
    machine = std::make_unique<Machine>(host, std::move(o));
  }
  void run() {
    try {
      runWatched(*machine, &timeline, GameOptions{}, [this] { drives.mapOn(machine->drives()); });
    } catch (const HostClosed&) {
    }
  }
  test::SilentSpeaker speaker;
  Timeline timeline;
  WatchHost host;
  std::unique_ptr<Machine> machine;
  FreshDrives drives;
};

TEST(Timeline, KeysWhileWatching) {
  const struct {
    Key key;
    std::optional<WatchAction> action;
  } cases[] = {
      {Key::ch(' '), WatchAction::PauseResume},
      {Key::extended(scan::Left), WatchAction::Back10},
      {Key::extended(scan::Right), WatchAction::Forward10},
      {Key::extended(scan::PgUp), WatchAction::Back60},
      {Key::extended(scan::PgDn), WatchAction::Forward60},
      {Key::extended(scan::Home), WatchAction::ToStart},
      {Key::ch('['), WatchAction::PreviousMark},
      {Key::ch(']'), WatchAction::NextMark},
      {Key::ch('-'), WatchAction::Slower},
      {Key::ch('+'), WatchAction::Faster},
      {Key::ch('='), WatchAction::Faster},
      {Key::ch('.'), WatchAction::Step},
      {Key::ch('\t'), WatchAction::TakeOver},
      // The game's own keys do nothing while watching.
      {Key::ch('L'), std::nullopt},
      {Key::ch('F'), std::nullopt},
      {Key::extended(scan::Up), std::nullopt},
      {Key::extended(scan::End), std::nullopt},
      {Key::ch('\r'), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(watchActionFor(c.key), c.action) << int(c.key.code) << "/" << int(c.key.scan);
  }
}

// Every control lands on the screen of a plain run stopped at the same pass,
// backwards (a replay from the start) and forwards alike.
TEST(Timeline, EveryJumpLandsOnThePlainRunsScreen) {
  const std::vector<Step> steps = loadScript("end_of_game_short.keys");
  WatchRig rig(steps);
  const Key right = Key::extended(scan::Right), left = Key::extended(scan::Left);
  rig.host.keys = {{Key::ch(' ')}, {Key::ch(']')}, {Key::ch('.')}, {Key::ch('.')}, {right}, {Key::ch(']')},
                   {left}, {Key::ch('[')}, {Key::extended(scan::PgDn)}, {Key::extended(scan::PgUp)},
                   {Key::extended(scan::Home)}, {Key::ch('.')}, {right, right}, {left, left, right},
                   {right, Key::ch(']')}};
  rig.run();

  const Timeline& t = rig.timeline;
  ASSERT_EQ(t.gameStarts().size(), 1u);
  ASSERT_EQ(t.gameEnds().size(), 1u);
  const uint64_t start = t.gameStarts()[0], end = t.gameEnds()[0];
  ASSERT_LT(start, end);
  ASSERT_LE(end, t.lastPass());
  const std::vector<WatchHost::Stop>& stops = rig.host.stops;
  ASSERT_EQ(stops.size(), rig.host.keys.size());
  const auto nextMark = [&](uint64_t p) { return p < start ? start : p < end ? end : p; };
  const auto previousMark = [&](uint64_t p) { return p > end ? end : p > start ? start : 1; };
  // The pass the first pass at least `ms` away from `p` is.
  const auto passAfter = [&](uint64_t p, int64_t ms) {
    uint64_t q = p;
    if (ms > 0) {
      while (q < t.lastPass() && t.timeAt(q) < t.timeAt(p) + ms) ++q;
    } else {
      while (q > 1 && t.timeAt(q - 1) >= t.timeAt(p) + ms) --q;
      if (t.timeAt(p) + ms <= 0) q = 1;
    }
    return q;
  };
  // Where each key (stops[i] is where keys[i] left the timeline) lands,
  // from where the one before left it.
  const std::function<uint64_t(uint64_t)> lands[] = {
      [](uint64_t p) { return p; },                           // Space: paused where it was
      nextMark,                                               // ]
      [](uint64_t p) { return p + 1; },                       // .
      [](uint64_t p) { return p + 1; },                       // .
      [&](uint64_t p) { return passAfter(p, 10'000); },       // Right
      nextMark,                                               // ]
      [&](uint64_t p) { return passAfter(p, -10'000); },      // Left
      previousMark,                                           // [
      [&](uint64_t p) { return passAfter(p, 60'000); },       // PgDn
      [&](uint64_t p) { return passAfter(p, -60'000); },      // PgUp
      [](uint64_t) { return uint64_t{1}; },                   // Home
      [](uint64_t p) { return p + 1; },                       // .
      // Keys pressed before a jump has landed count from its target.
      [&](uint64_t p) { return passAfter(passAfter(p, 10'000), 10'000); },
      [&](uint64_t p) { return passAfter(passAfter(passAfter(p, -10'000), -10'000), 10'000); },
      [&](uint64_t p) { return nextMark(passAfter(p, 10'000)); },
  };
  for (std::size_t i = 1; i < stops.size(); ++i) {
    SCOPED_TRACE("key " + std::to_string(i) + ", from pass " + std::to_string(stops[i - 1].pass));
    EXPECT_EQ(stops[i].pass, lands[i](stops[i - 1].pass));
    EXPECT_TRUE(stops[i].cells == screenAtPass(steps, stops[i].pass));
  }
  EXPECT_EQ(stops[2].status.substr(0, 6), "\xBA 1x  ");
  EXPECT_NE(stops[2].status.find("game 1/1"), std::string::npos) << stops[2].status;
}

// A paced host on a fake clock where sleeps run to their deadline and keys
// are pressed by the test.
class ClockHost final : public PacedHost {
 public:
  ClockHost() : PacedHost(PacedOptions{}) {}
  Clock::time_point clock{std::chrono::hours(1)};
  using PacedHost::key;

 private:
  Clock::time_point now() const override { return clock; }
  void sleepUntil(std::optional<Clock::time_point> deadline) override {
    if (!deadline) throw HostClosed{};  // nothing would ever come
    clock = std::max(clock, *deadline);
  }
  bool present(const TextScreen&, bool, const ScreenCursor&) override { return false; }
};

// The speeds set how long a pass lasts; Tab hands the keys to the game.
TEST(Timeline, SpeedsPaceThePassesAndTabHandsTheGameTheKeys) {
  Timeline timeline([] { return std::optional<Step>(); }, 20);
  ClockHost host;
  host.watch(&timeline);
  test::SilentSpeaker speaker;
  MachineOptions o = test::standInSpeaker(speaker);
  o.keyboard = timeline.keyboardOptions(0);
  Machine machine(host, std::move(o));
  timeline.programEnded();  // as if the first look were over
  timeline.restarted();

  const struct {
    std::string keys;  // pressed before the passes
    std::chrono::microseconds perPass;
  } cases[] = {
      {"", 50ms},      {"+", 25ms},    {"+", 12500us},  {"+", 3125us},  {"+", 3125us},  // 16x is the top
      {"-", 12500us},  {"--", 50ms},   {"--", 200ms},   {"-", 200ms},   {"++=", 25ms},
  };
  for (const auto& c : cases) {
    for (char k : c.keys) host.key(Key::ch(static_cast<uint8_t>(k)), false);
    host.pace(Pace::GamePass);  // the schedule's first pass
    const Clock::time_point from = host.clock;
    for (int i = 0; i < 8; ++i) host.pace(Pace::GamePass);
    EXPECT_EQ(host.clock - from, 8 * c.perPass) << "after '" << c.keys << "'";
    host.clock += 1s;  // a stall: the next case's schedule starts afresh
  }

  // While watching, the game's keys do not reach it; after Tab, at its next
  // read, they do.
  EXPECT_FALSE(host.key(Key::ch('L'), false));
  host.key(Key::ch('\t'), false);
  EXPECT_FALSE(timeline.watching());
  EXPECT_EQ(machine.keyboard().poll(), "");
  EXPECT_TRUE(host.key(Key::ch('L'), false));
  EXPECT_EQ(machine.keyboard().poll(), "L");
}

}  // namespace
}  // namespace gd
