// SPDX-License-Identifier: GPL-3.0-or-later
// When the window needs SDL to fetch events from the window system. Fetching
// costs several calls into the X library and the kernel each time, and the
// title screen's seed counter looks for keys hundreds of times a second, so a
// look fetches only when the connection to the window system has something to
// read, when a call that talked to the server may have left events read but
// not yet fetched (touch()), or when the last fetch is a while ago (SDL also
// does its housekeeping there: the screensaver, delayed focus changes). Sleeps
// wait on the connection itself.
#pragma once
#include <chrono>
#include <optional>

namespace gd::window {

class EventGate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kHousekeeping = std::chrono::milliseconds(100);

  // `fd`: the connection to the window system, read by SDL.
  explicit EventGate(int fd) : fd_(fd) {}

  // Whether events must be fetched. At once true when a call may have left
  // some in the client's queue or housekeeping is due; else sleeps until the
  // connection has something to read (true), the housekeeping moment (true)
  // or the deadline (false; at or before `now`: only a look). A signal ends
  // the sleep early (false).
  bool wait(std::optional<Clock::time_point> deadline, Clock::time_point now) const;
  // Something talked to the server: events may wait in the client's queue.
  void touch() { touched_ = true; }
  // Events were fetched.
  void fetched(Clock::time_point now) {
    touched_ = false;
    lastFetch_ = now;
  }

 private:
  int fd_;
  bool touched_ = true;
  Clock::time_point lastFetch_{};
};

}  // namespace gd::window
