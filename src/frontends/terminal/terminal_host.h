// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal front end: shows the core's screen on the terminal and feeds it
// the keys typed there; the paced host below it keeps the time. Every wait
// sleeps in poll() until a key, a signal or a timer.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/paced_host.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/paste_buffer.h"
#include "frontends/terminal/terminal_device.h"
#include "frontends/terminal/vt_renderer.h"

namespace gd::term {

struct TerminalOptions {
  ColorMode colors = ColorMode::Ansi16;
  CursorDialect dialect = CursorDialect::Xterm;
  int passesPerSecond = kDefaultSpeed;
  // Ask for the kitty keyboard protocol and synchronized output (not on the
  // Linux console, which knows neither).
  bool queryTerminal = true;

  static constexpr int kDefaultSpeed = pacing::kDefaultSpeed;
};

class TerminalHost final : public PacedHost {
 public:
  // The flags asked of a kitty-protocol terminal: disambiguate, report event
  // types (repeat, release), alternate keys, all keys as escapes, text.
  static constexpr int kKittyFlags = 1 | 2 | 4 | 8 | 16;
  // The same key again sooner than this is taken for auto-repeat (terminals
  // repeat every 30 to 70 ms; a hand rarely strikes one key that fast).
  static constexpr auto kRepeatInterval = std::chrono::milliseconds(100);

  TerminalHost(TerminalDevice& device, const TerminalOptions& options);

  // Asks the terminal what it supports, turns that on, checks the window's
  // size and shows the first frame. The device must be open and the host
  // connected to its machine.
  void start();

  bool kittyKeyboard() const { return kitty_; }
  bool syncOutput() const { return sync_; }
  ColorMode colors() const { return options_.colors; }
  // Rows worth leaving on the main screen: through the last row that shows
  // something, and at least to the row above the print position.
  static int finalRows(const TextScreen& screen);
  // Bytes written to the terminal so far (for measurements).

 private:
  void sleepUntil(std::optional<Clock::time_point> deadline) override;
  bool present(const TextScreen& screen, bool blinkOn, const ScreenCursor& cursor) override;
  bool feedHeld() override { return feedPasted(); }

  void hostAction(pc::Action::Kind kind, bool repeat) override;

  void handle(const Input& input);
  void handleReport(const Report& report);
  // A PC key typed: held after pasted text still waiting, or delivered.
  void deliverKey(const pc::Action& press);
  // Hands pasted text to a line being read, or drops it elsewhere; true
  // when keys were delivered.
  bool feedPasted();
  // Polls input and signals for at most `timeout` (zero: a look; none: for
  // ever), handling whatever came.
  void pollOnce(std::optional<Clock::duration> timeout);
  void readInput();
  void takeSignals();
  void updateSize();
  void showTooSmall(TerminalDevice::Size size);
  void waitUntilFits();
  void writeOut(const std::string& bytes);

  TerminalDevice& device_;
  TerminalOptions options_;
  VtRenderer renderer_;
  KeyDecoder decoder_;
  PasteBuffer paste_;

  bool kitty_ = false;
  bool sync_ = false;
  bool deviceAttributes_ = false;
  bool querying_ = false;
  bool tooSmall_ = false;
  // The timeline of a watched recording: on the row below the picture when
  // the terminal has one (0: it has none, the title bar shows it instead),
  // and what it shows now.
  int statusRow_ = 0;
  int statusCol_ = 1;
  std::string statusShown_;
  Key lastKey_{};
  Clock::time_point lastKeyAt_{};
  Clock::time_point heldSince_{};  // when the decoder began holding bytes

  uint64_t keptVersion_ = ~uint64_t{0};  // the screen last kept for the end
  bool blinking_ = false;  // some cell blinks visibly
  bool shapeNoted_ = false;
  std::string frame_;
  void showTimeline();
  std::vector<Input> events_;
};

}  // namespace gd::term
