// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the window system can make a window full screen.
#pragma once

struct SDL_Window;

namespace gd::window {

// On X11 a window is made full screen by the window manager, and only one
// that announces _NET_WM_STATE_FULLSCREEN does it. With none, SDL would take
// the window as full screen all the same and draw for a size it does not
// have, leaving the picture shifted and cut. Other window systems (Wayland,
// which always has a compositor) are trusted.
bool fullscreenAvailable(SDL_Window* window);

}  // namespace gd::window
