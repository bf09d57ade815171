// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal side of the command line and the run in a terminal.
#pragma once
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "app/front_end.h"

namespace gd {

struct TerminalSettings {
  std::string colors;      // --colors 16|24bit; empty: as the terminal announces
};

void addTerminalOptions(CLI::App& app, TerminalSettings& settings);

// Playing in the terminal the process runs in.
std::unique_ptr<FrontEndChoice> terminalFrontEnd();

}  // namespace gd
