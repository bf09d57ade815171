// SPDX-License-Identifier: GPL-3.0-or-later
// A game on an in-memory console for the record-file targets: keys given up
// front (HostClosed once they run out), a silent speaker, and drive A mapped
// to one temporary directory kept for the whole fuzzing run.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "console/errors.h"
#include "game/setup.h"
#include "support/test_console.h"

namespace gd::fuzz {

inline const std::filesystem::path& driveDir() {
  static const test::TempDir dir;
  return dir.path;
}

using test::readFile;
using test::writeFile;

struct FuzzGame {
  FuzzGame() {
    machine.drives().map('A', driveDir());
    initGameState(game);
    game.state.driveLetter.assign(1, 'A');
  }
  test::SilentSpeaker speaker;
  test::ScriptedHost host;
  Machine machine{host, test::standInSpeaker(speaker)};
  TextScreen& screen = machine.screen();
  Keyboard& keyboard = machine.keyboard();
  Console& con = machine.console();
  Game game{con};
};

// Runs `body`; the ends a run of the program may take are let through, any
// other exception goes on to the fuzzer as a crash. True when body returned.
template <typename Body>
bool runToEnd(Body&& body) {
  try {
    body();
    return true;
  } catch (const HostClosed&) {
  } catch (const FatalError&) {
  } catch (const BreakEnd&) {
  } catch (const NormalEnd&) {
  }
  return false;
}

}  // namespace gd::fuzz
