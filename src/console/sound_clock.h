// SPDX-License-Identifier: GPL-3.0-or-later
// The time base the sound engine plays on. Time is counted in whole sound
// steps (2048 / 1193180 s) from the clock's start; entries are laid on the
// clock's voice at step positions, back to back, so nothing drifts.
#pragma once
#include <chrono>
#include <cstdint>

#include "console/music.h"

namespace gd {

class Keyboard;
class Host;

class SoundClock {
 public:
  virtual ~SoundClock() = default;

  // Sound steps played so far.
  virtual uint64_t now() = 0;

  // Lays the entry on the voice from step `at`, or from now if `at` has
  // already passed; returns the step it starts at.
  virtual uint64_t schedule(const SoundEntry& entry, uint64_t at) = 0;

  // Silences the voice at once and drops every entry laid on it.
  virtual void silence() = 0;

  // Sleeps until now() reaches `step`, or less when input arrives (keys and
  // Ctrl+Break go on being delivered); the caller looks again.
  virtual void waitUntil(uint64_t step) = 0;

  // The keyboard and host whose input the waits keep alive.
  virtual void attach(Keyboard& keyboard, Host& host) {
    (void)keyboard;
    (void)host;
  }
};

// Headless runs: time moves only when the engine waits, straight to the step
// waited for, so a run is the same on every machine.
class VirtualSoundClock final : public SoundClock {
 public:
  uint64_t now() override { return now_; }
  uint64_t schedule(const SoundEntry&, uint64_t at) override { return at > now_ ? at : now_; }
  void silence() override {}
  void waitUntil(uint64_t step) override {
    if (step > now_) now_ = step;
  }

 private:
  uint64_t now_ = 0;
};

// Sleeps up to `limit` through the host (input stays alive), or plainly when
// no host is attached. A host that returns early without delivering anything
// gets a short plain sleep after it, so a wait loop never spins.
class SoundWaiter {
 public:
  void attach(Keyboard& keyboard, Host& host) {
    keyboard_ = &keyboard;
    host_ = &host;
  }
  void sleep(std::chrono::microseconds limit);

 private:
  Keyboard* keyboard_ = nullptr;
  Host* host_ = nullptr;
};

// Runs with no sound device: the same timing on the monotonic clock, in silence.
class MonotonicSoundClock final : public SoundClock {
 public:
  MonotonicSoundClock();
  uint64_t now() override;
  uint64_t schedule(const SoundEntry&, uint64_t at) override;
  void silence() override {}
  void waitUntil(uint64_t step) override;
  void attach(Keyboard& keyboard, Host& host) override { waiter_.attach(keyboard, host); }

 private:
  std::chrono::steady_clock::time_point start_;
  SoundWaiter waiter_;
};

// Seconds from step 0 to `step`, as a duration.
std::chrono::nanoseconds stepsToDuration(uint64_t steps);

}  // namespace gd
