// SPDX-License-Identifier: GPL-3.0-or-later
// The clock that a device's block callbacks drive, on a fake time source: what
// it reads between callbacks, after a stall, before the device starts, and
// how long a wait for a step sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "frontends/audio/callback_clock.h"

namespace gd {
namespace {

using namespace std::chrono_literals;
using Clock = CallbackSoundClock::Clock;

constexpr int kRate = 48000;
constexpr int kBlock = 1024;

// The step the sound has reached at sample `head`: the last boundary at or before it.
uint64_t stepAt(uint64_t head) {
  uint64_t step = firstStepAtOrAfter(head, kRate);
  return boundarySample(step, kRate) > head ? step - 1 : step;
}

// Counts the device's wake-ups.
class WakingClock final : public CallbackSoundClock {
 public:
  using CallbackSoundClock::CallbackSoundClock;
  int wakes = 0;

 private:
  void wakeDevice() override { ++wakes; }
};

struct FakeDevice {
  explicit FakeDevice(bool running = true)
      : clock(settings(), kBlock, running, [this] { return time; }) {}
  static VoiceSettings settings() {
    VoiceSettings s;
    s.rate = kRate;
    return s;
  }
  void callback() {
    std::vector<float> block(kBlock);
    clock.render(block);
  }
  Clock::time_point time{};
  WakingClock clock;
};

TEST(CallbackClock, ReadsTheHeadMovingAtTheRateBetweenCallbacks) {
  // Each row: time since the last callback, and the head it reads (samples).
  const struct {
    std::chrono::microseconds since;
    uint64_t head;
  } cases[] = {
      {0us, kBlock},
      {10ms, kBlock + 480},
      {20ms, kBlock + 960},
      {21334us, 2 * kBlock},  // the end of the next block, rendered by the next callback
      {100ms, 2 * kBlock},    // and never past it
      {499ms, 2 * kBlock},    // a slow device is waited for
  };
  for (const auto& c : cases) {
    FakeDevice d;
    d.callback();
    d.time += c.since;
    EXPECT_EQ(d.clock.now(), stepAt(c.head) + d.clock.leadSteps()) << c.since.count() << " us";
  }
}

TEST(CallbackClock, TimeGoesOnInSilenceWithoutCallbacks) {
  // A device that stopped asking for samples: after the stall time the clock
  // catches up with the time gone by; a device not started yet: at once.
  const struct {
    bool running;
    std::chrono::milliseconds after;
    uint64_t head;
  } cases[] = {
      {true, 400ms, 2 * kBlock},                   // not yet a stall: a slow device
      {true, 600ms, kBlock + 600 * 48},            // stalled: caught up
      {false, 0ms, 0},
      {false, 250ms, 250 * 48},                    // not started: the wall clock
      {false, 1000ms, 1000 * 48},
  };
  for (const auto& c : cases) {
    FakeDevice d(c.running);
    if (c.running) d.callback();
    d.time += c.after;
    EXPECT_EQ(d.clock.now(), stepAt(c.head) + d.clock.leadSteps())
        << (c.running ? "running" : "not started") << " after " << c.after.count() << " ms";
  }
}

TEST(CallbackClock, StartingTheDeviceKeepsTheTimeGoneByAndNeverGoesBack) {
  FakeDevice d(false);
  d.time += 300ms;
  const uint64_t before = d.clock.now();
  d.clock.started();
  EXPECT_EQ(d.clock.now(), before);
  d.callback();  // the first block starts where silence left off
  EXPECT_EQ(d.clock.rendered(), 300u * 48 + kBlock);
  EXPECT_GE(d.clock.now(), before);
}

TEST(CallbackClock, AStoppedDeviceLetsTimeGoOnAndATuneLaidMeanwhileStartsWhole) {
  // Each row: how long the device takes to come back after the wake. Until
  // then the voice follows the wall clock up to the entry's start and waits
  // there, for kStall at most.
  const std::chrono::milliseconds wakeTakes[] = {0ms, 40ms, 90ms, 400ms, 700ms};
  for (const auto wake : wakeTakes) {
    FakeDevice d;
    d.callback();
    d.clock.stopped();
    d.time += 200ms;
    // Stopped on purpose: the wall clock at once, not the stall rule's wait.
    EXPECT_EQ(d.clock.now(), stepAt(kBlock + 200 * 48) + d.clock.leadSteps());
    EXPECT_EQ(d.clock.wakes, 0);
    const uint64_t start = d.clock.schedule(SoundEntry{440, 20}, 0);
    d.clock.schedule(SoundEntry{880, 20}, start + 20);
    EXPECT_EQ(d.clock.wakes, 1) << "one wake for a tune";
    d.time += wake;
    const uint64_t before = d.clock.now();
    d.clock.started();
    const uint64_t wall = kBlock + static_cast<uint64_t>(200 + wake.count()) * 48;
    const uint64_t expected = wake < CallbackSoundClock::kStall ? std::min(wall, boundarySample(start, kRate)) : wall;
    EXPECT_EQ(d.clock.rendered(), expected) << "woken after " << wake.count() << " ms";
    d.callback();
    EXPECT_GE(d.clock.now(), before);
  }
  // A device that does not come back is asked again by a later tune.
  FakeDevice d;
  d.callback();
  d.clock.stopped();
  const uint64_t first = d.clock.schedule(SoundEntry{440, 20}, 0);
  d.time += 100ms;
  d.clock.schedule(SoundEntry{440, 20}, first + 20);
  EXPECT_EQ(d.clock.wakes, 1);
  d.time += 600ms;
  d.clock.schedule(SoundEntry{440, 20}, 0);
  EXPECT_EQ(d.clock.wakes, 2);
}

TEST(CallbackClock, CountsTheQuietSinceTheVoiceLastHadAnEntry) {
  FakeDevice d;
  d.callback();
  d.callback();
  EXPECT_EQ(d.clock.quietSamples(), 2u * kBlock);
  const uint64_t start = d.clock.schedule(SoundEntry{440, 2}, 0);
  d.callback();
  EXPECT_EQ(d.clock.quietSamples(), 0u);
  const uint64_t end = boundarySample(start + 2, kRate);
  while (d.clock.rendered() < end + 2 * kBlock) d.callback();
  // Whole blocks after the one the entry ended in.
  const uint64_t sinceEnd = d.clock.rendered() - end;
  EXPECT_LE(d.clock.quietSamples(), sinceEnd);
  EXPECT_GT(d.clock.quietSamples() + kBlock, sinceEnd);
}

TEST(CallbackClock, AWaitSleepsUntilTheHeadReachesTheStep) {
  FakeDevice d;
  d.callback();
  const uint64_t lead = d.clock.leadSteps();
  const uint64_t now = d.clock.now();
  EXPECT_EQ(d.clock.timeUntil(now), 0us);
  // 30 steps on: the head must reach that step's sample (less the lead).
  const uint64_t step = now + 30;
  const uint64_t behind = boundarySample(step - lead, kRate) - kBlock;
  const auto expected = std::chrono::microseconds((behind * 1000000 + kRate - 1) / kRate);
  EXPECT_EQ(d.clock.timeUntil(step), expected);
  d.time += 5ms;
  EXPECT_EQ(d.clock.timeUntil(step), expected - 5ms);
  // Past its moment while the device is late: still a short wait, never none.
  d.time += 10s;
  d.clock.render({});  // a callback that rendered nothing keeps the clock where it was
  EXPECT_GT(d.clock.timeUntil(d.clock.now() + 1), 0us);
}

}  // namespace
}  // namespace gd
