// The pass schedule's arithmetic, and the key script written while playing.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "console/key_script.h"
#include "frontends/terminal/key_recorder.h"
#include "console/pacing.h"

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

std::string recorded(void (*play)(KeyRecorder&)) {
  std::ostringstream out;
  {
    KeyRecorder rec(out, [](Key key, bool isBreak) {
      return headless::keyLine(headless::ScriptKey{key, isBreak});
    });
    play(rec);
  }
  return out.str();
}

TEST(KeyRecorder, CoalescesIdlePollsAndNamesKeys) {
  const std::string script = recorded([](KeyRecorder& r) {
    for (int i = 0; i < 2087; ++i) r.idlePoll();
    r.keyDelivered(Key::ch('g'));
    r.idlePoll();
    r.keyDelivered(Key::extended(scan::Left));
    r.keyDelivered(Key::ch(13));
    r.breakDelivered();
    r.keyDelivered(Key::ch(130));
    r.idlePoll();
    r.idlePoll();
  });
  EXPECT_EQ(script.substr(script.find('\n') + 1),
            "idle 2087\nkey g\nidle 1\nkey Left\nkey Enter\nkey Break\nkey Code 130\nidle 2\n");
  // And the headless runner reads it back as the same steps.
  std::istringstream in(script);
  const std::vector<headless::Step> steps = headless::parseScript(in);
  ASSERT_EQ(steps.size(), 8u);
  EXPECT_EQ(steps[0].idle, 2087);
  EXPECT_EQ(steps[3].keys.at(0).key, Key::extended(scan::Left));
  EXPECT_TRUE(steps[5].keys.at(0).isBreak);
  EXPECT_EQ(steps[6].keys.at(0).key, Key::ch(130));
}

}  // namespace
}  // namespace gd::term
