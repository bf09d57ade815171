// SPDX-License-Identifier: GPL-3.0-or-later
// --submit: sends a recording to a world best ten server, which replays it
// and answers with the games it verified and their ranks.
#pragma once
#include <string>

#include <CLI/CLI.hpp>

namespace gd {

struct SubmitSettings {
  std::string file;                               // --submit FILE
  std::string server = "http://127.0.0.1:8037";   // --server URL
};

void addSubmitOptions(CLI::App& app, SubmitSettings& settings);

// Prints the verified games and ranks, or the server's reason. Returns 0 when
// accepted, 1 when refused, 2 for a usage or I/O error (said on standard error).
int submitRecording(const SubmitSettings& settings);

}  // namespace gd
