// SPDX-License-Identifier: GPL-3.0-or-later
// What the console needs from a front end: keys, a place to show the screen,
// and time. The core calls these; a front end (headless, terminal, window)
// implements them. Nothing here knows how the screen is shown.
#pragma once
#include <chrono>

namespace gd {

class Keyboard;
struct Console;

// Why the core hands time to the front end. A paced front end sleeps for a
// fixed period per pass, or a frame for the drawn effects; the headless one
// returns at once.
enum class Pace {
  SeedPoll,   // one poll of the title screen's seed counter
  GamePass,   // one pass of the main loop
  DemoPass,   // one pass of the demonstration loop
  FlashFrame, // one step of a rank screen's flashing
  TallyStep,  // one step of the end-of-game pod tally
};

enum class CursorShape { Hidden, Underline, Block };

// Where the text cursor is and how it looks. Row and column are 1-based
// screen positions; they matter only while the cursor is shown.
struct ScreenCursor {
  CursorShape shape = CursorShape::Hidden;
  int row = 1;
  int col = 1;
  bool operator==(const ScreenCursor&) const = default;
};

class Host {
 public:
  virtual ~Host() = default;

  // The machine this host serves, given once as the machine is built and
  // valid for the host's remaining life: the screen to show, the keyboard to
  // feed, the speaker.
  virtual void connect(Console& console) { (void)console; }

  // Called when a read finds the key queue empty. Deliver any keys that are
  // waiting with keyboard.press() / keyboard.pressBreak(). With wait false,
  // return at once; with wait true, block until at least one key (or a break)
  // has been delivered. Throws HostClosed when no input can ever come.
  virtual void fetchKeys(Keyboard& keyboard, bool wait) = 0;

  // Time for the front end at a natural step of the program (see Pace).
  virtual void pace(Pace) {}

  // Sleep at most `limit` while keeping input alive (keys and Ctrl+Break go on
  // being delivered to the keyboard). Used by waits that a clock releases,
  // such as the sound queue's. Returns early when input arrives.
  virtual void waitAWhile(Keyboard& keyboard, std::chrono::microseconds limit) { (void)keyboard; (void)limit; }

  // The text cursor: shown at the print position while the line editor waits.
  virtual void setCursor(CursorShape) {}
};

}  // namespace gd
