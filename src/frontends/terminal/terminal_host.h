// The terminal front end: shows the core's screen on the terminal, feeds it
// the keys typed there, and gives the program its time (a fixed period per
// pass, frames at most 60 times a second, blinking at about 2 Hz). Every wait
// sleeps in poll() until a key, a signal or a timer.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/host.h"
#include "console/keyboard.h"
#include "console/speaker.h"
#include "console/text_screen.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/paste_buffer.h"
#include "console/pacing.h"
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

class TerminalHost final : public Host {
 public:
  using Clock = std::chrono::steady_clock;

  // The flags asked of a kitty-protocol terminal: disambiguate, report event
  // types (repeat, release), alternate keys, all keys as escapes, text.
  static constexpr int kKittyFlags = 1 | 2 | 4 | 8 | 16;
  // The title screen's seed counter: a poll every 250 us of the clock (4000
  // a second), run in bursts that catch up after each 5 ms sleep.
  static constexpr auto kSeedPollPeriod = pacing::kSeedPollPeriod;
  static constexpr auto kSeedTick = pacing::kSeedTick;
  static constexpr auto kFrameInterval = std::chrono::microseconds(16667);
  static constexpr auto kBlinkHalfPeriod = std::chrono::milliseconds(250);
  static constexpr auto kFlashFrame = pacing::kFlashFrame;
  static constexpr auto kTallyStep = pacing::kTallyStep;
  // The quit key ends the run at the next keyboard read, or after this long
  // if no read comes (a long tune or a flashing screen).
  static constexpr auto kQuitGrace = std::chrono::milliseconds(250);
  // The same key again sooner than this is taken for auto-repeat (terminals
  // repeat every 30 to 70 ms; a hand rarely strikes one key that fast).
  static constexpr auto kRepeatInterval = std::chrono::milliseconds(100);

  TerminalHost(TerminalDevice& device, const TerminalOptions& options);

  void connect(Console& console) override;
  // Asks the terminal what it supports, turns that on, checks the window's
  // size and shows the first frame. The device must be open and the host
  // connected to its machine.
  void start();

  void fetchKeys(Keyboard& keyboard, bool wait) override;
  void pace(Pace pace) override;
  void waitAWhile(Keyboard& keyboard, std::chrono::microseconds limit) override;
  void setCursor(CursorShape shape) override;

  bool kittyKeyboard() const { return kitty_; }
  bool syncOutput() const { return sync_; }
  ColorMode colors() const { return options_.colors; }
  // Rows worth leaving on the main screen: through the last row that shows
  // something, and at least to the row above the print position.
  static int finalRows(const TextScreen& screen);
  // Bytes written to the terminal so far (for measurements).
  uint64_t bytesWritten() const { return bytesWritten_; }

 private:
  void handle(const InputEvent& e, Clock::time_point now);
  void deliverKey(const InputEvent& e);
  // Hands pasted text to a line being read, or drops it elsewhere; true
  // when keys were delivered.
  bool feedPasted();
  void endSeedMode();
  // Polls input and signals for at most `timeout` (zero: a look), handling
  // whatever came. False when nothing was ready.
  bool pollOnce(std::optional<Clock::duration> timeout);
  void readInput();
  void takeSignals();
  void service(Clock::time_point now);
  // Sleeps until the deadline (none: for ever) or, with stopOnKey, until a key
  // or a break reaches the keyboard; frames and blinking go on meanwhile.
  void waitUntil(std::optional<Clock::time_point> deadline, bool stopOnKey, bool atRead = false);
  Clock::time_point nextWake(Clock::time_point now) const;
  bool frameWanted(Clock::time_point now);
  void present(Clock::time_point now, bool force);
  bool blinkOn(Clock::time_point now) const;
  void checkQuit(bool atRead);
  void playRefusals();
  void updateSize();
  void showTooSmall(TerminalDevice::Size size);
  void waitUntilFits();
  void writeOut(const std::string& bytes);

  TerminalDevice& device_;
  const TextScreen* screen_ = nullptr;
  TerminalOptions options_;
  VtRenderer renderer_;
  KeyDecoder decoder_;
  Speaker* speaker_ = nullptr;
  Keyboard* keyboard_ = nullptr;

  PassClock passClock_;
  PassClock flashClock_;
  PassClock tallyClock_;
  SeedPacer<InputEvent> seed_;
  bool keyArrived_ = false;  // a key came, delivered or held
  PasteBuffer paste_;

  bool kitty_ = false;
  bool sync_ = false;
  bool deviceAttributes_ = false;
  bool querying_ = false;
  bool tooSmall_ = false;
  bool repaint_ = true;
  bool delivered_ = false;  // a key or break reached the keyboard
  Key lastKey_{};
  Clock::time_point lastKeyAt_{};
  bool quitPending_ = false;
  Clock::time_point quitAt_{};
  Clock::time_point heldSince_{};  // when the decoder began holding bytes
  Clock::time_point quietUntil_{};  // input known idle until then
  int refusals_ = 0;
  bool inRefusal_ = false;

  Clock::time_point epoch_;
  Clock::time_point lastFrame_{};
  uint64_t shownVersion_ = ~uint64_t{0};
  bool shownBlink_ = true;
  bool blinking_ = false;  // some cell blinks visibly
  CursorView cursorWanted_{};
  CursorView cursorShown_{};
  bool shapeNoted_ = false;
  std::string frame_;
  std::vector<InputEvent> events_;
  uint64_t bytesWritten_ = 0;
};

}  // namespace gd::term
