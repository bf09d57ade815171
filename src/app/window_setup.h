// SPDX-License-Identifier: GPL-3.0-or-later
// The window side of the command line: playing in an SDL window, and PNG
// pictures of the screen.
#pragma once
#include <string>

#include <CLI/CLI.hpp>

#include "app/audio_setup.h"
#include "app/program.h"

namespace gd {

class TextScreen;

struct WindowSettings {
  bool window = false;     // --window
  std::string screenshot;  // --screenshot FILE.png (headless: the final screen)
  int scale = 2;           // --scale N: the window is N times 640x400
  bool fullscreen = false; // --fullscreen
};

void addWindowOptions(CLI::App& app, WindowSettings& settings);

// Plays the program in a window of its own; returns the exit status.
int runInWindow(const WindowSettings& window, const CommonOptions& common, const AudioSettings& audio);

// The screen as the bytes of a PNG picture (8x16 glyphs, PC colours).
std::string screenshotPng(const TextScreen& screen);

}  // namespace gd
