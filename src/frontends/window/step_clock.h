// A fixed period per step from the monotonic clock, without drift: step n is
// due at start + n x period, whatever each step took. After a long stall (a
// pause, a key wait, a held tune) the schedule starts again from the present
// instead of racing through the missed steps.
#pragma once
#include <algorithm>
#include <chrono>

namespace gd::window {

class StepClock {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StepClock(Clock::duration period) : period_(period) {}

  // Called at each step: when the step may run (at or before `now`: at once).
  Clock::time_point next(Clock::time_point now) {
    const Clock::duration maxLag = std::max<Clock::duration>(period_ * 4, kMinLag);
    if (!started_ || now - due_ > maxLag) {
      due_ = now;
      started_ = true;
    } else {
      due_ += period_;
    }
    return due_;
  }

 private:
  static constexpr Clock::duration kMinLag = std::chrono::milliseconds(50);
  Clock::duration period_;
  Clock::time_point due_{};
  bool started_ = false;
};

}  // namespace gd::window
