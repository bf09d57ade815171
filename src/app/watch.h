// SPDX-License-Identifier: GPL-3.0-or-later
// --watch URL: plays a game as a server sends it, as a recording played at
// the pace of play: a live game's stream of steps (Server-Sent Events), or a
// world-table recording. What comes is data: the key-script reader parses it
// and only key, type and idle steps are played.
#pragma once
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

namespace gd {

class KeyPlayer;

struct WatchSettings {
  std::string url;  // --watch URL
};

void addWatchOptions(CLI::App& app, WatchSettings& settings);

// Connects and reads the answer's header (a refusal or a missing game is
// said here, before anything runs); the steps then come in on a thread of
// their own. Throws std::runtime_error with a message to show.
std::unique_ptr<KeyPlayer> openWatch(const WatchSettings& settings);

}  // namespace gd
