// STAND-IN: the terminal front end is not built yet.
#include "app/terminal_setup.h"

#include <iostream>

namespace gd {

void addTerminalOptions(CLI::App& app, TerminalSettings& settings) {
  app.add_option("--record", settings.recordPath, "Write a key script of this run to FILE");
}

int runInTerminal(const TerminalSettings&, const CommonOptions&, const AudioSettings&) {
  std::cerr << "glimmerdome: the terminal front end is not available in this build; use --headless\n";
  return 2;
}

}  // namespace gd
