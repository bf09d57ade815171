// SPDX-License-Identifier: GPL-3.0-or-later
// A whole console in memory for unit tests: keys are given up front (or
// added later), a read with no key left ends the run with HostClosed, and the
// speaker records what was asked of it.
#pragma once
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/errors.h"
#include "console/machine.h"
#include "game/game_state.h"
#include "support/temp_dir.h"

namespace gd::test {

// The message a call ends the program with, or "no error".
inline std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const FatalError& e) {
    return e.message;
  }
  return "no error";
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& p, std::string_view data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Every request made of the speaker, as text ("tone 880 1", "play MBO5L16FA",
// "stop"), so tests can check what the game asked to hear.
class RecordingSpeaker final : public Speaker {
 public:
  void tone(int16_t frequency, float ticks) override {
    calls.push_back("tone " + std::to_string(frequency) + " " + trim(std::to_string(ticks)));
  }
  void play(std::string_view music) override { calls.push_back("play " + std::string(music)); }
  void stopAll() override { calls.push_back("stop"); }
  std::vector<std::string> calls;

 private:
  static std::string trim(std::string s) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
};

// A speaker that accepts every request and plays nothing, with no clock:
// a stand-in for benchmarks and fuzzing, where sound timing plays no part.
class SilentSpeaker final : public Speaker {
 public:
  void tone(int16_t, float) override {}
  void play(std::string_view) override {}
  void stopAll() override {}
};

// The options of a machine whose speaker is this stand-in.
inline MachineOptions standInSpeaker(Speaker& speaker) {
  MachineOptions o;
  o.speaker = &speaker;
  return o;
}

// Delivers the queued keys one read at a time. An "idle" entry (Key{0,0})
// makes one poll find nothing; waits skip it. With nothing left, HostClosed.
class ScriptedHost final : public Host {
 public:
  void fetchKeys(Keyboard& keyboard, bool wait) override {
    while (!keys.empty()) {
      Key k = keys.front();
      keys.pop_front();
      if (k == Key{0, 0}) {
        if (wait) continue;
        return;
      }
      if (k == breakKey()) {
        keyboard.pressBreak();
      } else {
        keyboard.press(k);
      }
      return;
    }
    throw HostClosed{};
  }
  void pace(Pace p) override { paces.push_back(p); }

  static Key idle() { return Key{0, 0}; }
  static Key breakKey() { return Key{0, 255}; }
  void type(std::string_view text) {
    for (char c : text) keys.push_back(Key::ch(static_cast<uint8_t>(c)));
  }
  std::deque<Key> keys;
  std::vector<Pace> paces;
};

struct TestConsole {
  TestConsole() {
    drives.map('A', driveA.path);
    drives.map('B', driveB.path);
  }
  RecordingSpeaker speaker;
  ScriptedHost host;
  Machine machine{host, standInSpeaker(speaker)};
  TextScreen& screen = machine.screen();
  Keyboard& keyboard = machine.keyboard();
  Random& random = machine.random();
  Drives& drives = machine.drives();
  Console& con = machine.console();
  TempDir driveA;
  TempDir driveB;

  // Row `row` (1-based) as text: each cell's code, 0 shown as a space.
  std::string rowText(int row) const {
    std::string s;
    for (int c = 1; c <= TextScreen::kCols; ++c) {
      uint8_t ch = screen.cell(row, c).ch;
      s.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
    }
    return s;
  }
};

// A game on a test console, with the drive letter already chosen.
struct TestGame : TestConsole {
  TestGame() : game(con) { game.state.driveLetter = "A"; }
  Game game;
  GameState& s() { return game.state; }
};

}  // namespace gd::test
