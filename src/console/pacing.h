// Pacing shared by the front ends that run on the wall clock, so the game
// keeps the same rhythm in a terminal and in a window.
#pragma once
#include <chrono>

namespace gd {

namespace pacing {
// Passes of the main loop per second unless --speed says otherwise.
constexpr int kDefaultSpeed = 20;
// The title screen's seed counter: one poll every 250 us of the clock (4000 a
// second), run in bursts that catch up after each sleep of kSeedTick.
constexpr auto kSeedPollPeriod = std::chrono::microseconds(250);
constexpr auto kSeedTick = std::chrono::milliseconds(5);
// Each clear of a rank screen's flashing is shown for one frame.
constexpr auto kFlashFrame = std::chrono::microseconds(16667);
// One step of the pod tally (8 cells): a row in about 0.17 s, the scan in 3.7 s.
constexpr auto kTallyStep = std::chrono::microseconds(16667);
}  // namespace pacing

// A fixed period per step from the monotonic clock, without drift: step n is
// due at start + n x period, whatever each step took. After a long stall (a
// pause, a key wait, a held tune) the schedule starts again from the present
// instead of racing through the missed steps.

class PassClock {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PassClock(Clock::duration period) : period_(period) {}

  Clock::duration period() const { return period_; }

  // Called at each step: the time to sleep until before the step runs (at or
  // before `now` means at once).
  Clock::time_point next(Clock::time_point now) {
    const Clock::duration maxLag = period_ * 4 > kMinLag ? period_ * 4 : kMinLag;
    if (!started_ || now - due_ > maxLag) {
      due_ = now;
      started_ = true;
    } else {
      due_ += period_;
    }
    return due_;
  }

  // Forget the schedule; the next step is due at once.
  void restart() { started_ = false; }

 private:
  static constexpr Clock::duration kMinLag = std::chrono::milliseconds(50);
  Clock::duration period_;
  Clock::time_point due_{};
  bool started_ = false;
};

}  // namespace gd
