// SPDX-License-Identifier: GPL-3.0-or-later
// Pacing shared by the front ends that run on the wall clock, so the game
// keeps the same rhythm in a terminal and in a window.
#pragma once
#include <chrono>
#include <deque>
#include <optional>

namespace gd {

namespace pacing {
// Passes of the main loop per second unless --speed says otherwise.
constexpr int kDefaultSpeed = 20;
// The title screen's seed counter: one poll every 250 us of the clock (4000 a
// second), run in bursts that catch up after each sleep of kSeedTick (a key
// ends the sleep at once, so a long tick costs no reaction time and spares
// wake-ups). A poll this late starts the schedule afresh.
constexpr auto kSeedPollPeriod = std::chrono::microseconds(250);
constexpr auto kSeedTick = std::chrono::milliseconds(20);
constexpr auto kSeedStall = std::chrono::milliseconds(50);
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

// The title screen's seed counter on the wall clock, the same in every paced
// front end. Each poll has its moment on a fixed schedule (kSeedPollPeriod
// apart): ahead of the clock the front end sleeps a tick (a key ends the
// sleep), behind it the polls run at once. A key that comes meanwhile is held
// until the count has reached the moment it came, so the bursts of polls after
// each sleep do not coarsen the seed. `Event` is the front end's key event.
template <typename Event>
class SeedPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // A gap between polls longer than `stall` is a stall.
  explicit SeedPacer(Clock::duration stall = pacing::kSeedStall) : stall_(stall) {}

  // One poll at `now`: its moment. After a long stall the schedule starts
  // again from the present.
  Clock::time_point poll(Clock::time_point now) {
    if (!active_ || now - due_ > stall_) due_ = now;
    active_ = true;
    due_ += pacing::kSeedPollPeriod;
    return due_;
  }
  bool active() const { return active_; }
  bool holding() const { return !held_.empty(); }

  // A key that came at `at`: held while the counter runs (true), else the
  // front end delivers it at once (false).
  bool hold(const Event& event, Clock::time_point at) {
    if (!active_) return false;
    held_.push_back(Held{event, at});
    return true;
  }

  // Hands `deliver` the held keys that came before `until` (all, with none),
  // in order; true when there were any.
  template <typename Deliver>
  bool release(std::optional<Clock::time_point> until, Deliver&& deliver) {
    const bool was = active_;
    active_ = false;  // what is released is delivered, not held again
    bool any = false;
    while (!held_.empty() && (!until || held_.front().at < *until)) {
      const Event e = held_.front().event;
      held_.pop_front();
      deliver(e);
      any = true;
    }
    active_ = was;
    return any;
  }

  // The counter stops (any other pace, a wait for a key): every held key goes.
  template <typename Deliver>
  void stop(Deliver&& deliver) {
    active_ = false;
    release(std::nullopt, deliver);
  }

 private:
  struct Held {
    Event event;
    Clock::time_point at;
  };
  Clock::duration stall_;
  bool active_ = false;
  Clock::time_point due_{};
  std::deque<Held> held_;
};

}  // namespace gd
