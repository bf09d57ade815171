// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal side of the command line and the run in a terminal.
#pragma once
#include <string>

#include <CLI/CLI.hpp>

#include "app/audio_setup.h"
#include "app/program.h"

namespace gd {

struct TerminalSettings {
  std::string colors;      // --colors 16|24bit; empty: as the terminal announces
};

void addTerminalOptions(CLI::App& app, TerminalSettings& settings);

// Plays the program in the terminal the process runs in; returns the exit status.
int runInTerminal(const TerminalSettings& terminal, const CommonOptions& common,
                  const AudioSettings& audio);

}  // namespace gd
