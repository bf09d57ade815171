// SPDX-License-Identifier: GPL-3.0-or-later
// The headless front end: the program plays a key script (the keyboard's
// player) on the in-memory console, with no terminal, no audio device and no
// wall clock.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/key_recorder.h"
#include "console/key_script.h"
#include "console/text_screen.h"

namespace gd::headless {

// No input of its own: once the keyboard's script has ended, the run ends.
class HeadlessHost final : public Host {
 public:
  // From now on SIGTERM, SIGHUP and SIGINT end a run in order: the next pass
  // or wait ends it as the end of its script does, and endSignal() names the
  // signal; a second one ends the process at once. A signal the caller left
  // ignored (nohup, a background job) stays ignored.
  static void catchEndSignals();
  // The signal that asked for the end, or 0.
  static int endSignal();
  // Waits until fd has input (or its end) to read; false, at once, when an
  // end signal came before or comes meanwhile.
  static bool waitForInput(int fd);

  void fetchKeys(Keyboard& keyboard, bool wait) override;
  void pace(Pace) override;
  void waitAWhile(Keyboard& keyboard, std::chrono::microseconds limit) override;
};

// Gives a script's steps one at a time; nothing at the end of the script.
using StepSource = std::function<std::optional<Step>()>;

// Plays script steps as they are read; a `screen FILE` step writes the screen
// there.
class ScriptPlayer final : public KeyPlayer {
 public:
  explicit ScriptPlayer(StepSource steps) : steps_(std::move(steps)) {}
  // Plays steps already parsed.
  explicit ScriptPlayer(std::vector<Step> steps);
  std::optional<Step> next() override;
  void screenReached(const std::string& file, const TextScreen& screen) override;

 private:
  StepSource steps_;
};

// The screen as 25 lines of 80 glyphs in UTF-8.
std::string screenText(const TextScreen& screen);
// Every cell's attribute byte: 25 lines of 80 two-digit lower-case hex numbers.
std::string attributeText(const TextScreen& screen);
// Writes text to a file; throws std::runtime_error naming the file on failure.
void writeFile(const std::string& path, const std::string& text);

}  // namespace gd::headless
