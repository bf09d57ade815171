// What every front end's run shares: the options common to all of them, and
// building the console on a host and running the program on it.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "console/console.h"

namespace gd {

struct AudioSettings;

struct CommonOptions {
  std::map<char, std::filesystem::path> drives;  // from --drive A=DIR
  bool noFlash = false;
  int speed = 0;  // --speed N: passes of the game loop per second; 0 the default
};

// The shipped instruction file (installed, or in the build tree); empty if
// there is none.
std::filesystem::path shippedInstructions();

// Maps the drives: the given directories as they stand, or the default ones
// under the user's data directory (created, and given the shipped data files).
void setUpDrives(const CommonOptions& options, Drives& drives);

// Builds the keyboard, the game and its console over this host, screen and
// speaker, and runs the program to its end; returns the exit status.
int runOnHost(Host& host, TextScreen& screen, Speaker& speaker, const CommonOptions& options,
              std::size_t keyQueueLimit);

}  // namespace gd
