// A fixed period per step from the monotonic clock, without drift: step n is
// due at start + n x period, whatever each step took. After a long stall (a
// pause, a key wait, a held tune) the schedule starts again from the present
// instead of racing through the missed steps.
#pragma once
#include <chrono>

namespace gd::term {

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

}  // namespace gd::term
