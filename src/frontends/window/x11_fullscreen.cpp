// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/x11_fullscreen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef GLIMMER_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace gd::window {

bool fullscreenAvailable(SDL_Window* window) {
#ifdef GLIMMER_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // If SDL cannot report the window system, or it is not X11, full screen is taken as available.
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
  ::Display* display = info.info.x11.display;
  const ::Window root = XDefaultRootWindow(display);
  // With only_if_exists set to True, each call returns None for an atom no client has created, and
  // a missing atom makes the answer false.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
  if (check == None || supported == None || fullscreen == None) return false;
  // A property of the root window, as a list of `type` items.
  const auto rootList = [&](Atom name, Atom type, auto&& use) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads up to 4096 items from offset 0 without deleting the property. Only the requested type,
    // in 32-bit format, is accepted.
    const int status = XGetWindowProperty(display, root, name, 0, 4096, False, type, &actualType,
                                          &format, &count, &after, &data);
    bool result = false;
    if (status == Success && actualType == type && format == 32 && data != nullptr) {
      // Xlib hands 32-bit items over as longs.
      result = use(reinterpret_cast<const unsigned long*>(data), count);
    }
    // Data is freed whenever Xlib returned it, even when its type or format did not match.
    if (data != nullptr) XFree(data);
    return result;
  };
  // A window manager is present when the root's check property holds at least one window.
  const bool haveManager =
      rootList(check, XA_WINDOW, [](const unsigned long*, unsigned long count) { return count > 0; });
  // Without a manager, the supported list is never read. With one, full screen needs the
  // fullscreen atom in that list.
  return haveManager && rootList(supported, XA_ATOM, [fullscreen](const unsigned long* atoms,
                                                                   unsigned long count) {
           for (unsigned long i = 0; i < count; ++i) {
             if (atoms[i] == fullscreen) return true;
           }
           return false;
         });
#else
  (void)window;
  // Without the X library, full screen is taken as available.
  return true;
#endif
}

}  // namespace gd::window
