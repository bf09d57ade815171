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

namespace gd::term {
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
  headless::ScriptPlayer player(headless::parseScript(in));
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

}  // namespace
}  // namespace gd::term
