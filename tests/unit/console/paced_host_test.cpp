// SPDX-License-Identifier: GPL-3.0-or-later
// The paced host's timing against a fake clock: keys arrive at given moments,
// sleeps jump to the next deadline or the next key, and every frame shown is
// noted with its moment.
#include "console/paced_host.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/errors.h"
#include "console/key_recorder.h"
#include "console/machine.h"
#include "support/test_console.h"

namespace gd {
namespace {

using namespace std::chrono_literals;
using Clock = PacedHost::Clock;

struct Input {
  enum Kind { Press, Repeat, Break, Quit } kind;
  Clock::duration at;  // from the start
  char ch = 0;
};

class FakeHost final : public PacedHost {
 public:
  explicit FakeHost(PacedOptions options) : PacedHost(options) {}

  Clock::time_point start{std::chrono::hours(1)};
  Clock::time_point clock = start;
  std::vector<Input> script;  // in order of arrival
  std::size_t next = 0;
  std::vector<Clock::duration> frames;  // moments of the frames shown
  bool blinks = false;                  // what present() says of the screen

  std::vector<pc::Action::Kind> hostActions;  // as the front end was given them

  Clock::duration elapsed() const { return clock - start; }
  using PacedHost::deliver;
  using PacedHost::holdUntilKey;
  using PacedHost::quitPending;

 private:
  Clock::time_point now() const override { return clock; }
  void sleepUntil(std::optional<Clock::time_point> deadline) override {
    if (next < script.size() && (!deadline || start + script[next].at <= *deadline)) {
      clock = std::max(clock, start + script[next].at);
      const Input in = script[next++];
      switch (in.kind) {
        case Input::Press:
        case Input::Repeat:
          deliver(pc::Action::press(Key::ch(static_cast<uint8_t>(in.ch)), in.kind == Input::Repeat));
          break;
        case Input::Break:
          deliver(pc::Action::of(pc::Action::Kind::Break));
          break;
        case Input::Quit:
          deliver(pc::Action::of(pc::Action::Kind::Quit));
          break;
      }
      return;
    }
    if (!deadline) throw HostClosed{};  // nothing more can come
    if (*deadline > clock) ++sleeps;
    // A host that sleeps to deadlines already past spins the processor.
    spins = *deadline > clock ? 0 : spins + 1;
    if (spins > 1000) throw std::runtime_error("sleeps that do not sleep");
    clock = std::max(clock, *deadline);
  }
  int spins = 0;

 public:
  int sleeps = 0;  // sleeps (not looks) that ran to their deadline

 private:
  void hostAction(pc::Action::Kind kind, bool repeat) override {
    hostActions.push_back(kind);
    PacedHost::hostAction(kind, repeat);
  }
  bool present(const TextScreen&, bool, const ScreenCursor&) override {
    frames.push_back(elapsed());
    return blinks;
  }
};

struct Rig {
  explicit Rig(PacedOptions options = {}) : host(options) {
    MachineOptions o = test::standInSpeaker(speaker);
    o.keyboard.queueLimit = 15;
    machine = std::make_unique<Machine>(host, std::move(o));
  }
  Keyboard& keyboard() { return machine->keyboard(); }
  std::string drained() {
    std::string out;
    for (std::string k = keyboard().poll(); !k.empty(); k = keyboard().poll()) out += k;
    return out;
  }
  test::RecordingSpeaker speaker;
  FakeHost host;
  std::unique_ptr<Machine> machine;
};

// Auto-repeat must not pile up keys the game takes one per pass: a repeat is
// dropped while an earlier key still waits, kept once the queue is empty.
// What a front end's key mapping made of a key goes where it belongs: a key
// to the queue, Ctrl+Break to the break flag (once, however long it is held),
// the host's own actions back to the front end, the quit key to the end.
TEST(PacedHost, EachDeliveredActionGoesItsWay) {
  using Kind = pc::Action::Kind;
  const struct {
    const char* name;
    pc::Action action;
    std::size_t queued;
    bool breaks;
    std::vector<Kind> hostActions;
  } cases[] = {
      {"a key", pc::Action::press(Key::ch('a')), 1, false, {}},
      {"nothing", {}, 0, false, {}},
      {"Ctrl+Break", pc::Action::of(Kind::Break), 0, true, {}},
      {"Ctrl+Break held", {Kind::Break, Key{}, true}, 0, false, {}},
      {"full screen", pc::Action::of(Kind::ToggleFullscreen), 0, false, {Kind::ToggleFullscreen}},
      {"suspend", pc::Action::of(Kind::Suspend), 0, false, {Kind::Suspend}},
      {"quit", pc::Action::of(Kind::Quit), 0, false, {Kind::Quit}},
  };
  for (const auto& c : cases) {
    Rig rig;
    EXPECT_EQ(rig.host.deliver(c.action), c.queued == 1) << c.name;
    EXPECT_EQ(rig.keyboard().queued(), c.queued) << c.name;
    EXPECT_EQ(rig.keyboard().breakPending(), c.breaks) << c.name;
    EXPECT_EQ(rig.host.hostActions, c.hostActions) << c.name;
    EXPECT_EQ(rig.host.quitPending(), c.action.kind == Kind::Quit) << c.name;
  }
}

TEST(PacedHost, RepeatsAreDroppedWhileAKeyWaits) {
  const struct {
    const char* what;
    std::vector<Input> script;
    std::string kept;
  } cases[] = {
      {"held key", {{Input::Press, 1ms, 'a'}, {Input::Repeat, 10ms, 'a'}, {Input::Repeat, 20ms, 'a'}}, "a"},
      {"another key", {{Input::Press, 1ms, 'a'}, {Input::Repeat, 10ms, 'a'}, {Input::Press, 20ms, 'b'}}, "ab"},
      {"presses", {{Input::Press, 1ms, 'a'}, {Input::Press, 10ms, 'a'}, {Input::Press, 20ms, 'a'}}, "aaa"},
      {"repeat first", {{Input::Repeat, 1ms, 'a'}, {Input::Repeat, 10ms, 'a'}}, "a"},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.host.script = c.script;
    rig.host.pace(Pace::GamePass);  // the first pass is due at once
    rig.host.pace(Pace::GamePass);  // sleeps 50 ms, keys come meanwhile
    EXPECT_EQ(rig.host.elapsed(), 50ms) << c.what;
    EXPECT_EQ(rig.drained(), c.kept) << c.what;
  }
}

// The quit key ends the run at the next keyboard read, or, with no read, once
// the grace time is over; keys after it do not count.
TEST(PacedHost, TheQuitKeyEndsAtTheNextReadOrAfterTheGrace) {
  const struct {
    const char* what;
    std::chrono::milliseconds grace;
    bool read;  // a keyboard read follows each step
    Clock::duration endsAt;
  } cases[] = {
      {"read after the pass", 250ms, true, 50ms},
      {"no read: steps until the grace", 250ms, false, 30ms + 250ms},
      {"no grace", 0ms, false, 30ms},
  };
  for (const auto& c : cases) {
    Rig rig(PacedOptions{.quitGrace = c.grace});
    rig.host.script = {{Input::Quit, 30ms}, {Input::Press, 40ms, 'x'}};
    std::optional<Clock::duration> ended;
    try {
      for (int i = 0; i < 100; ++i) {
        rig.host.pace(c.read ? Pace::GamePass : Pace::FlashFrame);
        if (c.read) rig.keyboard().poll();
      }
    } catch (const HostClosed&) {
      ended = rig.host.elapsed();
    }
    ASSERT_TRUE(ended) << c.what;
    EXPECT_GE(*ended, c.endsAt) << c.what;
    EXPECT_LT(*ended, c.endsAt + 17ms) << c.what;
    EXPECT_EQ(rig.keyboard().queued(), 0u) << c.what;
  }
}

// Frames between passes: a change is shown at most once a frame interval,
// nothing is shown when nothing changed, and a blinking screen is shown again
// as each phase turns.
TEST(PacedHost, FramesFollowChangesAndBlinkPhases) {
  Rig rig;
  rig.host.waitAWhile(rig.keyboard(), 100ms);
  ASSERT_EQ(rig.host.frames.size(), 1u);  // the first picture
  rig.host.frames.clear();
  // A change every 5 ms for 100 ms: shown at most once per 16.7 ms.
  for (int i = 0; i < 20; ++i) {
    rig.machine->screen().print("x");
    rig.host.waitAWhile(rig.keyboard(), 5ms);
  }
  ASSERT_GE(rig.host.frames.size(), 5u);
  for (std::size_t i = 1; i < rig.host.frames.size(); ++i) {
    EXPECT_GE(rig.host.frames[i] - rig.host.frames[i - 1], 16667us);
  }
  rig.host.frames.clear();
  rig.host.waitAWhile(rig.keyboard(), 1s);
  EXPECT_LE(rig.host.frames.size(), 1u);  // the last change, then nothing
  rig.host.frames.clear();
  // Something blinks: a frame at each half period of 250 ms.
  rig.host.blinks = true;
  rig.machine->screen().print("*");
  rig.host.waitAWhile(rig.keyboard(), 1s);
  EXPECT_EQ(rig.host.frames.size(), 5u);  // the change, then four phase turns
}

// The seed counter polls in bursts after each sleep, yet a key is found by
// the poll whose moment (one every 250 us from the first) follows it, with
// the usual sleeps between bursts and with the longer ones of a host whose
// wakes cost much.
TEST(PacedHost, AKeyReachesTheSeedPollWhoseMomentFollowsIt) {
  const Clock::duration arrivals[] = {100us, 250us, 3300us, 53ms, 53260us, 130ms, 2s + 1us};
  const PacedOptions hosts[] = {PacedOptions{}, PacedOptions{.seedTick = 100ms, .seedStall = 250ms}};
  for (const PacedOptions& options : hosts) {
    for (const Clock::duration at : arrivals) {
      Rig rig(options);
      rig.host.script = {{Input::Press, at, 'g'}};
      long polls = 0;
      for (;;) {
        rig.host.pace(Pace::SeedPoll);
        ++polls;
        if (!rig.keyboard().poll().empty()) break;
      }
      EXPECT_EQ(polls, at / pacing::kSeedPollPeriod + 1) << at.count() << " ns, tick " << options.seedTick.count();
      EXPECT_LE(rig.host.sleeps, at / options.seedTick + 1) << at.count() << " ns, tick " << options.seedTick.count();
    }
  }
}

// After the end, the last screen stays until a key or the quit key; repeats
// and the keyboard no longer count.
TEST(PacedHost, TheFinalScreenIsHeldUntilAKey) {
  const struct {
    const char* what;
    std::vector<Input> script;
    Clock::duration endsAt;
  } cases[] = {
      {"a key", {{Input::Repeat, 100ms, 'a'}, {Input::Press, 300ms, 'b'}}, 300ms},
      {"quit", {{Input::Quit, 200ms}}, 200ms},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.host.script = c.script;
    rig.host.holdUntilKey();
    EXPECT_EQ(rig.host.elapsed(), c.endsAt) << c.what;
  }
}

// A playback that has fallen behind the stream it plays runs its passes
// without sleeping (a frame now and then); caught up, it is paced again.
TEST(PacedHost, PlaybackBehindAStreamRunsWithoutSleeping) {
  struct Stream final : KeyPlayer {
    bool late = true;
    std::optional<headless::Step> next() override { return std::nullopt; }
    void screenReached(const headless::Step&, const TextScreen&) override {}
    bool behind() const override { return late; }
  } stream;
  test::RecordingSpeaker speaker;
  FakeHost host{PacedOptions{}};
  MachineOptions o = test::standInSpeaker(speaker);
  o.keyboard.player = &stream;
  Machine machine(host, std::move(o));
  for (int i = 0; i < 100; ++i) host.pace(Pace::GamePass);
  EXPECT_EQ(host.elapsed(), 0ms);
  stream.late = false;
  for (int i = 0; i < 3; ++i) host.pace(Pace::GamePass);
  EXPECT_EQ(host.elapsed(), 100ms);  // the first at once, then one pass each 50 ms
}

}  // namespace
}  // namespace gd
