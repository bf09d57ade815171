// SPDX-License-Identifier: GPL-3.0-or-later
// The window side of the command line: playing in an SDL window, and PNG
// pictures of the screen.
#pragma once
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "app/front_end.h"
#include "app/picture_setup.h"

namespace gd {

class TextScreen;

struct WindowSettings {
  bool window = false;     // --window
  std::string screenshot;  // --screenshot FILE.png (headless: the final screen)
  int scale = 2;           // --scale N: the window is N times the picture's width
  int screenshotScale = 1; // --screenshot-scale N
  bool fullscreen = false; // --fullscreen
};

void addWindowOptions(CLI::App& app, WindowSettings& settings);

// Playing in a window of its own (--window), and PNG pictures of a headless
// run's final screen (--screenshot).
std::unique_ptr<FrontEndChoice> windowFrontEnd();

// The screen as the bytes of a PNG picture in the font's own pixels, enlarged
// by whole steps in square pixels, or at 4:3 as the window shows it.
std::string screenshotPng(const TextScreen& screen, picture::FontChoice font, int scale, picture::Aspect aspect);

}  // namespace gd
