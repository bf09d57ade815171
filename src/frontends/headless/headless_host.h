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
  // From now on SIGTERM, SIGHUP, SIGINT and the other signals that end a
  // program without a fault (end_signals.h) end a run in order: the next pass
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
using StepSource = std::function<std::optional<keyscript::Step>()>;

// Where `screen NAME` steps go: writes the screen's text as a new file NAME;
// throws std::runtime_error naming the file when it cannot.
using ScreenSink = std::function<void(const std::string& name, const std::string& text)>;

// Plays script steps as they are read. A `screen NAME` step hands the screen
// to the sink; without one it is an error that ends the run (ScriptError), so
// a player nobody gave a place for files never writes one.
class ScriptPlayer final : public KeyPlayer {
 public:
  explicit ScriptPlayer(StepSource steps, ScreenSink screens = {})
      : steps_(std::move(steps)), screens_(std::move(screens)) {}
  // Plays steps already parsed.
  explicit ScriptPlayer(std::vector<keyscript::Step> steps, ScreenSink screens = {});
  std::optional<keyscript::Step> next() override;
  void screenReached(const keyscript::Step& step, const TextScreen& screen) override;

 private:
  StepSource steps_;
  ScreenSink screens_;
};

// The screen as 25 lines of 80 glyphs in UTF-8.
std::string screenText(const TextScreen& screen);
// Every cell's attribute byte: 25 lines of 80 two-digit lower-case hex numbers.
std::string attributeText(const TextScreen& screen);

}  // namespace gd::headless
