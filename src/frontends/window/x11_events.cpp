// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/x11_events.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef GLIMMER_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace gd::window {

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

}  // namespace gd::window
