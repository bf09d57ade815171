#include "frontends/window/event_gate.h"

#include <poll.h>

#include <algorithm>
#include <ctime>

namespace gd::window {

bool EventGate::due(Clock::time_point now) const {
  return touched_ || now - lastFetch_ >= kHousekeeping || readable(now, now);
}

void EventGate::wait(std::optional<Clock::time_point> deadline, Clock::time_point now) const {
  const Clock::time_point housekeeping = lastFetch_ + kHousekeeping;
  readable(now, deadline ? std::min(*deadline, housekeeping) : housekeeping);
}

// Waits until `until` (at or before `now`: only a look) for the connection
// to have something to read; a signal ends the wait early.
bool EventGate::readable(Clock::time_point now, Clock::time_point until) const {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(until - now, Clock::duration::zero()));
  const timespec timeout{static_cast<time_t>(ns.count() / 1'000'000'000),
                         static_cast<long>(ns.count() % 1'000'000'000)};
  pollfd p{fd_, POLLIN, 0};
  // A closed or broken connection counts as readable: SDL finds out what
  // happened and says so.
  return ppoll(&p, 1, &timeout, nullptr) > 0;
}

}  // namespace gd::window
