// SPDX-License-Identifier: GPL-3.0-or-later
// A run of a key script on an in-memory screen (--headless), and the files it
// writes when it ends.
#pragma once
#include <functional>
#include <string>

#include "app/program.h"
#include "console/text_screen.h"

namespace gd {

struct HeadlessSettings {
  bool enabled = false;
  std::string screen;
  std::string attributes;
  std::string soundLog;
  std::string screens;     // --screens DIR: where the script's screen steps write
  std::string screenshot;  // --screenshot FILE.png, where a front end draws pictures
  // The final screen as PNG bytes, from the front end that offers --screenshot.
  std::function<std::string(const TextScreen&)> picture;
};

int runHeadless(const HeadlessSettings& settings, const CommonOptions& common);

}  // namespace gd
