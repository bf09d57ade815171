// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's side of the program: playing in the page's canvas, with the
// drives in the browser's storage and the page's Web Audio.
#pragma once
#include "app/audio_setup.h"
#include "app/picture_setup.h"
#include "app/program.h"

namespace gd {

// The page's drives (the browser's storage, mounted by the page).
constexpr const char* kPageDriveA = "/A";
constexpr const char* kPageDriveB = "/B";
// Plays the program on the page in the built-in font and aspect of `look`
// (the page is told both, for its menu and its scaling); returns the exit
// status.
int runOnPage(CommonOptions common, const AudioSettings& audio, const PictureSettings& look);

}  // namespace gd
