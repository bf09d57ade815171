// SPDX-License-Identifier: GPL-3.0-or-later
// The host of every front end that runs on the wall clock (terminal, window):
// it owns the time once. Pass clocks, the title screen's seed counter, blink,
// the repeat-drop rule, the cursor, frames between passes and the quit grace
// live here; a front end supplies only a sleep that watches its input, a way
// to show the screen, and the clock, and reports what its input brought with
// deliver() (or key(), breakKey(), quit() and refused()).
#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "console/host.h"
#include "console/keyboard.h"
#include "console/pacing.h"
#include "console/pad_keys.h"
#include "console/pc_keys.h"

namespace gd {

class Speaker;
class TextScreen;
class Timeline;

struct PacedOptions {
  int passesPerSecond = pacing::kDefaultSpeed;
  // Shortest time between two frames shown for changes (0: every change at
  // the next look).
  std::chrono::microseconds frameInterval{16667};
  // The quit key ends the run at the next keyboard read, or after this long
  // if no read comes (a long tune, a flashing screen); 0: at once.
  std::chrono::milliseconds quitGrace{250};
  // The title screen's seed counter sleeps this long between its bursts of
  // polls; a gap between polls longer than seedStall is a stall (the count
  // starts again from the present). A host whose every wake costs much (a
  // web page) sleeps longer; the count and the keys' moments stay the same.
  std::chrono::milliseconds seedTick = pacing::kSeedTick;
  std::chrono::milliseconds seedStall = pacing::kSeedStall;
};

class PacedHost : public Host {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr auto kBlinkHalfPeriod = std::chrono::milliseconds(250);
  // Polls of the keyboard this close after a sleep that watched the input
  // and saw none need not look again: the seed counter polls thousands
  // of times a second.
  static constexpr auto kQuietSpan = std::chrono::milliseconds(1);

  explicit PacedHost(const PacedOptions& options);

  void connect(Console& console) override;
  void fetchKeys(Keyboard& keyboard, bool wait) final;
  void pace(Pace pace) final;
  void waitAWhile(Keyboard& keyboard, std::chrono::microseconds limit) final;
  void setCursor(CursorShape shape) final;
  // A recording watched with a timeline: its keys go to the timeline, and
  // its passes run at the timeline's pace (none: no timeline).
  void watch(Timeline* timeline) { timeline_ = timeline; }

 protected:
  // ---- What a front end supplies ----
  virtual Clock::time_point now() const { return Clock::now(); }
  // Sleeps until the deadline (none: for ever; at or before now: a look) or
  // until input is ready, and reports what came. May return early.
  virtual void sleepUntil(std::optional<Clock::time_point> deadline) = 0;
  // Shows the screen with blinking cells in the given phase and the cursor;
  // true when anything shown blinks (then the phases are shown as they turn).
  virtual bool present(const TextScreen& screen, bool blinkOn, const ScreenCursor& cursor) = 0;
  // Keys the front end keeps back for the keyboard (a paste): called at each
  // keyboard read; true when it delivered any (see markDelivered).
  virtual bool feedHeld() { return false; }
  // The host's own actions (quit, full screen, suspend), `repeat` when its key
  // is held: the quit key ends the run; a front end without a full screen or
  // a suspend leaves those alone.
  virtual void hostAction(pc::Action::Kind kind, bool repeat);

  // ---- What a front end reports ----
  // One key event as the front end's mapping made it: a PC key goes to the
  // keyboard (true when it reached it now, as key()), Ctrl+Break breaks once
  // however long it is held, a refused character beeps, and the host's own
  // actions go to hostAction().
  bool deliver(const pc::Action& action);
  // A key; `repeat` when it is the keyboard's auto-repeat. True when it
  // reached the keyboard now (not held, dropped or refused by a full queue).
  bool key(Key k, bool repeat);
  void breakKey();
  // The quit key, a closed window, a signal asking for the end.
  void quit();
  // A gamepad button went down (or up): the key it means for what the game
  // is asking now; a held direction repeats at the keyboard's rate.
  void padButton(pad::Button button, bool down);
  void setPadRepeat(pad::RepeatTiming timing) { padHeld_ = pad::HeldDirection(timing); }
  // A character the keyboard has no code for: the line editor's refusal beep.
  void refused() { ++refusals_; }
  // Something reached the keyboard by the front end's own way (a paste).
  void markDelivered() { delivered_ = true; }

  // ---- For the front end's own use ----
  // Shows the screen now if anything changed.
  void showNow() { frame(now(), true); }
  // The whole screen again at the next frame (the picture was lost).
  void requestRepaint() { repaint_ = true; }
  bool quitPending() const { return quitPending_; }
  bool cursorShown() const { return cursorWanted_.shape != CursorShape::Hidden; }
  // What the game is reading keys for now (what a gamepad button means).
  pad::Asking asking() const;
  Keyboard* keyboard() const { return keyboard_; }
  const TextScreen* screen() const { return screen_; }
  // The timeline's status line as last shown (code-page-437 bytes), empty
  // when no recording is watched.
  const std::string& timelineShown() const { return shownTimeline_; }
  // After the program has ended: keeps the last screen shown (frames and
  // blinking go on) until a key is pressed or quit() is reported.
  void holdUntilKey();

 private:
  void deliverHeld(const Key& k, bool repeat);
  void endSeedMode();
  void lookIfDue();
  // A held gamepad direction's repeat, when due.
  void padRepeat(Clock::time_point at);
  // What a gamepad button (pressed, or repeated when held) types now.
  void padPress(pad::Button button, bool repeat);
  void waitUntil(std::optional<Clock::time_point> deadline, bool stopOnKey, bool atRead = false);
  Clock::time_point nextWake(Clock::time_point now) const;
  bool blinkOn(Clock::time_point now) const;
  bool frameWanted(Clock::time_point now) const;
  void frame(Clock::time_point now, bool force);
  void checkQuit(bool atRead);
  void playRefusals();
  void watchPace(Pace pace);
  // While a jump runs at full speed: looks at the input now and then.
  void fastLook();
  std::string timelineText() const;

  PacedOptions options_;
  const TextScreen* screen_ = nullptr;
  Keyboard* keyboard_ = nullptr;
  Speaker* speaker_ = nullptr;

  PassClock passClock_;
  PassClock flashClock_;
  PassClock tallyClock_;
  struct HeldKey {
    Key key;
    bool repeat;
  };
  SeedPacer<HeldKey> seed_;

  bool delivered_ = false;  // a key came (delivered or held) or a break
  bool waitingForKey_ = false;  // inside a read that waits for a key
  pad::HeldDirection padHeld_;
  // The letter Up/Down last put in a typed line, and where (the cursor stays
  // on it): the next Up/Down steps it while both still hold.
  struct PadLetter {
    int row = 0, col = 0;
    uint8_t ch = 0;
  };
  std::optional<PadLetter> padLetter_;
  Pace lastPace_ = Pace::GamePass;
  bool holding_ = false;
  bool quitPending_ = false;
  Clock::time_point quitAt_{};
  int refusals_ = 0;
  bool inRefusal_ = false;

  Clock::time_point epoch_{};
  Clock::time_point quietUntil_{};  // input known idle until then
  Clock::time_point lastFrame_{};
  uint64_t shownVersion_ = 0;
  bool repaint_ = true;
  bool shownBlink_ = true;
  bool blinking_ = false;
  ScreenCursor cursorWanted_{};
  ScreenCursor cursorShown_{};

  Timeline* timeline_ = nullptr;
  Clock::time_point watchDue_{};
  bool watchStarted_ = false;
  uint64_t fastPasses_ = 0;
  std::string shownTimeline_;
};

}  // namespace gd
