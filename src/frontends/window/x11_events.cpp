// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/x11_events.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef GLIMMER_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace gd::window {

// SDL_VERSION must fill the version field before SDL_GetWindowWMInfo. A failed query, or a window
// system other than X11, gives no value; otherwise the descriptor is the display's connection
// number.
std::optional<X11Events> X11Events::of([[maybe_unused]] SDL_Window* window) {
#ifdef GLIMMER_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  ::Display* display = info.info.x11.display;
  return X11Events(display, XConnectionNumber(display));
#else
  return std::nullopt;
#endif
}

bool X11Events::queued() const {
#ifdef GLIMMER_HAVE_X11
  // QueuedAlready: only counts, never reads or flushes.
  return XEventsQueued(static_cast<::Display*>(display_), QueuedAlready) > 0;
#else
  return false;
#endif
}

std::optional<pad::RepeatTiming> X11Events::keyRepeat() const {
#ifdef GLIMMER_HAVE_X11
  unsigned delay = 0, interval = 0;
  // A failed query, or a zero delay or interval, gives no timing. Both values are read as
  // milliseconds.
  if (XkbGetAutoRepeatRate(static_cast<::Display*>(display_), XkbUseCoreKbd, &delay, &interval) &&
      delay > 0 && interval > 0) {
    return pad::RepeatTiming{std::chrono::milliseconds(delay), std::chrono::milliseconds(interval)};
  }
#endif
  return std::nullopt;
}

}  // namespace gd::window
