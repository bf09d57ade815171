// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's side of the program: playing in the page's canvas, with the
// drives in the browser's storage and the page's Web Audio.
#pragma once

namespace gd {

// The page's drives (the browser's storage, mounted by the page).
constexpr const char* kPageDriveA = "/A";
constexpr const char* kPageDriveB = "/B";

}  // namespace gd
