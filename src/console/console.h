// SPDX-License-Identifier: GPL-3.0-or-later
// The console: every service the game is written against, in one small
// bundle the game's routines reach through.
#pragma once
#include "console/host.h"
#include "console/keyboard.h"
#include "console/random.h"
#include "console/record_file.h"
#include "console/speaker.h"
#include "console/stored_numbers.h"
#include "console/text_screen.h"

namespace gd {

struct Console {
  TextScreen& screen;
  Keyboard& keyboard;
  Speaker& speaker;
  Random& random;
  Drives& drives;
  Host& host;
};

}  // namespace gd
