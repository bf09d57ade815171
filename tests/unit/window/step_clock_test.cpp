#include <gtest/gtest.h>

#include "frontends/window/step_clock.h"

namespace gd::window {
namespace {

using namespace std::chrono_literals;
using Clock = StepClock::Clock;

TEST(StepClock, StepsFollowThePeriodWithoutDriftAndRestartAfterAStall) {
  StepClock clock(50ms);
  const Clock::time_point t0{};
  // The first step runs at once; later ones keep to t0 + n x period however
  // late each call comes, so a slow step is made up by the next.
  EXPECT_EQ(clock.next(t0), t0);
  EXPECT_EQ(clock.next(t0 + 30ms), t0 + 50ms);
  EXPECT_EQ(clock.next(t0 + 90ms), t0 + 100ms);
  EXPECT_EQ(clock.next(t0 + 160ms), t0 + 150ms);  // late: due at once
  // Far behind (a pause): the schedule starts again from now.
  EXPECT_EQ(clock.next(t0 + 2s), t0 + 2s);
  EXPECT_EQ(clock.next(t0 + 2s + 1ms), t0 + 2s + 50ms);
}

}  // namespace
}  // namespace gd::window
