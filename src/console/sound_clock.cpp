// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/sound_clock.h"

#include <algorithm>
#include <thread>

#include "console/host.h"
#include "console/keyboard.h"

namespace gd {

namespace {

using Clock = std::chrono::steady_clock;

// Below this a host that came back without input is taken to have slept.
constexpr std::chrono::microseconds kShortestSleep{500};

}  // namespace

std::chrono::nanoseconds stepsToDuration(uint64_t steps) {
  // Whole seconds and the rest apart, so the product stays in 64 bits.
  uint64_t periods = steps * kTimerPeriodsPerStep;
  uint64_t ns = periods / kTimerHz * 1000000000ULL + periods % kTimerHz * 1000000000ULL / kTimerHz;
  return std::chrono::nanoseconds(static_cast<int64_t>(ns));
}

void SoundWaiter::sleep(std::chrono::microseconds limit) {
  if (limit <= std::chrono::microseconds::zero()) return;
  if (host_ == nullptr || keyboard_ == nullptr) {
    std::this_thread::sleep_for(limit);
    return;
  }
  auto before = Clock::now();
  std::size_t keys = keyboard_->queued();
  host_->waitAWhile(*keyboard_, limit);
  bool input = keyboard_->queued() != keys || keyboard_->breakPending();
  auto slept = Clock::now() - before;
  if (!input && slept < kShortestSleep) {
    std::this_thread::sleep_for(std::min<std::chrono::microseconds>(limit, kShortestSleep));
  }
}

MonotonicSoundClock::MonotonicSoundClock() : start_(Clock::now()) {}

uint64_t MonotonicSoundClock::now() {
  auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_);
  // Timer periods elapsed (whole seconds and the rest apart, to stay in 64
  // bits), then whole steps of 2048 periods.
  auto ns = static_cast<uint64_t>(elapsed.count());
  uint64_t periods = ns / 1000000000ULL * kTimerHz + ns % 1000000000ULL * kTimerHz / 1000000000ULL;
  return periods / kTimerPeriodsPerStep;
}

uint64_t MonotonicSoundClock::schedule(const SoundEntry&, uint64_t at) {
  return std::max(at, now());
}

void MonotonicSoundClock::waitUntil(uint64_t step) {
  auto due = start_ + stepsToDuration(step);
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(due - Clock::now());
  // Round up so one sleep normally suffices.
  waiter_.sleep(left + std::chrono::microseconds(1));
}

}  // namespace gd
