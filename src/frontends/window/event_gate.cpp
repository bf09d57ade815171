// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/event_gate.h"

#include <poll.h>

#include <algorithm>
#include <ctime>

namespace gd::window {

bool EventGate::wait(std::optional<Clock::time_point> deadline, Clock::time_point now) const {
  const Clock::time_point housekeeping = lastFetch_ + kHousekeeping;
  if (touched_ || now >= housekeeping) return true;
  const bool toHousekeeping = !deadline || *deadline >= housekeeping;
  const Clock::time_point until = toHousekeeping ? housekeeping : *deadline;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(until - now, Clock::duration::zero()));
  const timespec timeout{static_cast<time_t>(ns.count() / 1'000'000'000),
                         static_cast<long>(ns.count() % 1'000'000'000)};
  pollfd p{fd_, POLLIN, 0};
  // A closed or broken connection counts as readable: SDL finds out what
  // happened and says so.
  const int ready = ppoll(&p, 1, &timeout, nullptr);
  return ready > 0 || (ready == 0 && toHousekeeping);
}

}  // namespace gd::window
