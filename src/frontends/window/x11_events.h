// SPDX-License-Identifier: GPL-3.0-or-later
// The X connection under an SDL window, for watching it directly.
#pragma once
#include <optional>

#include "console/pad_keys.h"

struct SDL_Window;

namespace gd::window {

class X11Events {
 public:
  // The connection of `window`; none on another window system (or a build
  // without the X library).
  static std::optional<X11Events> of(SDL_Window* window);

  // The descriptor SDL reads the server's events from.
  int fd() const { return fd_; }
  // Events the X library has already read from the connection and holds for
  // SDL (they no longer show on the descriptor).
  bool queued() const;
  // The keyboard's auto-repeat delay and interval as the X server has them.
  std::optional<pad::RepeatTiming> keyRepeat() const;

 private:
  X11Events(void* display, int fd) : display_(display), fd_(fd) {}
  void* display_;
  int fd_;
};

}  // namespace gd::window
