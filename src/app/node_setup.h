// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner built for node: what it adds to the headless runner.
#pragma once
#include <string>

#include "frontends/picture/scaler.h"

namespace gd {

class TextScreen;

// The screen as the bytes of a PNG picture, as the native --screenshot writes
// it; encoded with node's zlib.
std::string screenshotPng(const TextScreen& screen, picture::FontChoice font, int scale, picture::Aspect aspect);

}  // namespace gd
