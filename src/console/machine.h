// SPDX-License-Identifier: GPL-3.0-or-later
// The machine: the text screen, keyboard, speaker, random generator and drives
// of one run, linked to each other and to a host in one constructor. The app,
// the tests, the fuzzers and the benchmarks all get their console from it.
#pragma once
#include <cstddef>
#include <memory>
#include <ostream>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/sound_clock.h"

namespace gd {

class SoundEngine;

struct MachineOptions {
  KeyboardOptions keyboard;
  // The clock the sound engine plays on; none: the virtual clock of a
  // headless run.
  std::unique_ptr<SoundClock> soundClock;
  // Every sound entry queued is written here (none: not logged).
  std::ostream* soundLog = nullptr;
  // A speaker to use instead of the sound engine (a test's stand-in); the
  // caller keeps it alive for the machine's life.
  Speaker* speaker = nullptr;
};

class Machine {
 public:
  Machine(Host& host, MachineOptions options);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Console& console() { return console_; }
  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  Speaker& speaker() { return speaker_; }
  Random& random() { return random_; }
  Drives& drives() { return drives_; }

  // Everything back as it was when the machine was built (the drives closed,
  // the sound silenced), to run the program again from its
  // start; the host and the sound clock stay.
  void restart();

 private:
  Host& host_;
  KeyboardOptions keyboardOptions_;
  TextScreen screen_;
  std::unique_ptr<SoundEngine> engine_;
  Speaker& speaker_;
  Keyboard keyboard_;
  Random random_;
  Drives drives_;
  Console console_;
};

}  // namespace gd
