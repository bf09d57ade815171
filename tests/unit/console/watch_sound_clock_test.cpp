// SPDX-License-Identifier: GPL-3.0-or-later
// The sound clock of a watched recording: silent and never sleeping away
// from 1x, the device's clock at 1x, one count of steps without a break
// across the switches.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/timeline.h"

namespace gd {
namespace {

// A device whose time the test moves on; notes what reaches it.
class DeviceClock final : public SoundClock {
 public:
  uint64_t now() override { return at; }
  uint64_t schedule(const SoundEntry&, uint64_t from) override {
    calls.push_back("lay " + std::to_string(from));
    return std::max(from, at);
  }
  void silence() override { calls.push_back("silence"); }
  void waitUntil(uint64_t step) override {
    calls.push_back("wait " + std::to_string(step));
    at = std::max(at, step);
  }
  uint64_t at = 0;
  std::vector<std::string> calls;
};

TEST(WatchSoundClock, OneCountAcrossSilenceAndSound) {
  auto owned = std::make_unique<DeviceClock>();
  DeviceClock& device = *owned;
  WatchSoundClock clock(std::move(owned));
  const SoundEntry tone{440, 10};

  // Silent: nothing reaches the device, and waits end at once at their step.
  device.at = 10'000;
  EXPECT_EQ(clock.schedule(tone, 100), 100u);
  clock.waitUntil(500);
  EXPECT_EQ(clock.now(), 500u);
  EXPECT_TRUE(device.calls.empty());

  // Audible: the count goes on from 500 as the device plays.
  clock.setAudible(true);
  EXPECT_EQ(clock.now(), 500u);
  EXPECT_EQ(clock.schedule(tone, 600), 600u);
  device.at = 10'200;
  EXPECT_EQ(clock.now(), 700u);
  clock.waitUntil(800);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"lay 10100", "wait 10300"}));
  EXPECT_EQ(clock.now(), 800u);

  // Silent again: the device is silenced and the count stands still.
  clock.setAudible(false);
  device.at = 15'000;
  EXPECT_EQ(clock.now(), 800u);
  EXPECT_EQ(device.calls.back(), "silence");

  // And audible once more, on from where it stood.
  clock.setAudible(true);
  device.at = 15'050;
  EXPECT_EQ(clock.now(), 850u);
}

}  // namespace
}  // namespace gd
