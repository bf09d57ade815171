// STAND-IN: the window front end and screenshots are not built yet.
#include "app/window_setup.h"

#include <iostream>
#include <stdexcept>

namespace gd {

void addWindowOptions(CLI::App& app, WindowSettings& settings) {
  app.add_flag("--window", settings.window, "Play in a window of its own");
  app.add_option("--screenshot", settings.screenshot,
                 "Write the final screen as a PNG picture (with --headless)");
}

int runInWindow(const WindowSettings&, const CommonOptions&, const AudioSettings&) {
  std::cerr << "glimmerdome: the window front end is not available in this build\n";
  return 2;
}

void writeScreenshot(const TextScreen&, const std::string& path) {
  throw std::runtime_error("cannot write " + path + ": screenshots are not available in this build");
}

}  // namespace gd
