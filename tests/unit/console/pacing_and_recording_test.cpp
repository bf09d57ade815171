// SPDX-License-Identifier: GPL-3.0-or-later
// The pass schedule's arithmetic, and the key script written while playing.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/errors.h"
#include "console/key_recorder.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "console/pacing.h"
#include "frontends/headless/headless_host.h"
#include "support/test_console.h"

namespace gd {
namespace {

using namespace std::chrono_literals;
using Clock = PassClock::Clock;

TEST(PassClock, StepsFollowTheFirstWithoutDrift) {
  PassClock clock(50ms);
  const Clock::time_point t0{};
  EXPECT_EQ(clock.next(t0 + 1s), t0 + 1s);  // the first step is due at once
  // Each step is due a period after the previous one was due, however late
  // or early it was asked for: lateness does not add up.
  EXPECT_EQ(clock.next(t0 + 1s + 7ms), t0 + 1050ms);
  EXPECT_EQ(clock.next(t0 + 1050ms + 30ms), t0 + 1100ms);
  EXPECT_EQ(clock.next(t0 + 1100ms + 49ms), t0 + 1150ms);
  Clock::time_point due{};
  for (int i = 0; i < 1000; ++i) due = clock.next(t0 + 1150ms + 3ms + i * 50ms);
  EXPECT_EQ(due, t0 + 1150ms + 1000 * 50ms);
}

TEST(PassClock, ALongStallStartsAfreshInsteadOfRacing) {
  PassClock clock(50ms);
  const Clock::time_point t0{};
  clock.next(t0);
  clock.next(t0 + 50ms);
  // A pause of ten seconds: the next step is due at once, the one after a
  // period later, not a burst of 200 steps.
  EXPECT_EQ(clock.next(t0 + 10s), t0 + 10s);
  EXPECT_EQ(clock.next(t0 + 10s + 1ms), t0 + 10s + 50ms);
}

// The seed counter against a fake clock: polls run in bursts after each sleep
// (their wall time stands still within a burst), and a key is handed over by
// the first poll whose moment follows its arrival, whatever the burst.
TEST(SeedPacer, AKeyReachesThePollWhoseMomentFollowsIt) {
  struct Row {
    const char* what;
    std::vector<int> pollAtUs;  // wall time of each poll, from the start
    int keyAtUs;                // when the key came
    int releasedBy;             // index of the poll that hands it over (-1: none)
  };
  const Row rows[] = {
      {"one poll per moment, key between moments", {0, 250, 500, 750, 1000}, 600, 3},
      {"a burst after a 5 ms sleep", {0, 5000, 5000, 5000, 5000, 5000, 5000, 5000}, 1100, 4},
      {"key before the counter's first moment", {0, 0, 0}, -100, 0},
      {"key exactly at a moment waits for the next", {0, 1000, 1000, 1000}, 500, 2},
      {"key after every moment reached so far", {0, 3000, 3000}, 2000, -1},
      {"a stall of 60 ms starts the schedule afresh", {0, 60000, 60000}, 30000, 1},
  };
  for (const Row& row : rows) {
    SeedPacer<int> seed;
    const Clock::time_point t0{};
    int releasedBy = -1;
    bool keyGiven = false;
    for (std::size_t i = 0; i < row.pollAtUs.size(); ++i) {
      const Clock::time_point now = t0 + std::chrono::microseconds(row.pollAtUs[i]);
      const Clock::time_point due = seed.poll(now);
      const Clock::time_point keyAt = t0 + std::chrono::microseconds(row.keyAtUs);
      if (!keyGiven && keyAt <= now) {
        EXPECT_TRUE(seed.hold(7, keyAt)) << row.what;
        keyGiven = true;
      }
      seed.release(due, [&](int key) {
        EXPECT_EQ(key, 7);
        releasedBy = static_cast<int>(i);
      });
    }
    EXPECT_EQ(releasedBy, row.releasedBy) << row.what;
    // Once the counter stops, a held key goes at once and new keys are not held.
    int stopped = 0;
    seed.stop([&](int) { ++stopped; });
    EXPECT_EQ(stopped, row.releasedBy < 0 ? 1 : 0) << row.what;
    EXPECT_FALSE(seed.hold(8, t0)) << row.what;
  }
}

// What the keyboard records: every key it was given and every poll that
// found nothing, idle polls counted together; a player fed the recording
// makes the same reads see the same keys.
TEST(KeyRecorder, RecordsWhatEachReadSawAndReplaysIt) {
  std::ostringstream out;
  std::vector<std::string> live;
  {
    KeyRecorder rec(out, "recorded");
    test::ScriptedHost host;
    for (int i = 0; i < 2087; ++i) host.keys.push_back(test::ScriptedHost::idle());
    host.keys.push_back(Key::ch('g'));
    host.keys.push_back(test::ScriptedHost::idle());
    host.keys.push_back(Key::extended(scan::Left));
    host.keys.push_back(Key::ch(13));
    host.keys.push_back(test::ScriptedHost::breakKey());
    host.keys.push_back(Key::ch(130));
    host.keys.push_back(test::ScriptedHost::idle());
    host.keys.push_back(test::ScriptedHost::idle());
    test::RecordingSpeaker speaker;
    MachineOptions o = test::standInSpeaker(speaker);
    o.keyboard.recorder = &rec;
    Machine machine(host, std::move(o));
    try {
      for (;;) live.push_back(machine.keyboard().poll());
    } catch (const HostClosed&) {
    }
  }
  const std::string script = out.str();
  EXPECT_EQ(script.substr(script.find('\n') + 1),
            "idle 2087\nkey g\nidle 1\nkey Left\nkey Enter\nkey Break\nkey Code 130\nidle 2\n");

  std::istringstream in(script);
  headless::ScriptPlayer player(keyscript::parseScript(in));
  headless::HeadlessHost host;
  test::RecordingSpeaker speaker;
  MachineOptions o = test::standInSpeaker(speaker);
  o.keyboard.player = &player;
  Machine machine(host, std::move(o));
  std::vector<std::string> replayed;
  try {
    for (;;) replayed.push_back(machine.keyboard().poll());
  } catch (const HostClosed&) {
  }
  EXPECT_EQ(replayed, live);
}

// Keys still queued when the run ends were never read: they are not in the
// recording, so its replay ends on the screen the run ended on.
TEST(KeyRecorder, KeysNeverReadAreNotRecorded) {
  std::ostringstream out;
  {
    KeyRecorder rec(out, "recorded");
    test::ScriptedHost host;
    host.keys.push_back(Key::ch('a'));
    test::RecordingSpeaker speaker;
    MachineOptions o = test::standInSpeaker(speaker);
    o.keyboard.recorder = &rec;
    Machine machine(host, std::move(o));
    EXPECT_EQ(machine.keyboard().poll(), "a");
    EXPECT_TRUE(machine.keyboard().press(Key::ch('b')));
    EXPECT_TRUE(machine.keyboard().press(Key::extended(scan::Left)));
  }
  const std::string script = out.str();
  EXPECT_EQ(script.substr(script.find('\n') + 1), "key a\n");
}

}  // namespace
}  // namespace gd
