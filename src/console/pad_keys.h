// SPDX-License-Identifier: GPL-3.0-or-later
// What a gamepad's buttons type, for every front end that reads one (the
// window through SDL, the page through the browser). The same button means
// what the game is asking for at that moment: fire while it plays, Y or N at
// a question. A held direction repeats as a held key does.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/keyboard.h"

namespace gd::pad {

// The order is the front ends' numbering (the page sends these numbers).
enum class Button { Left, Right, A, B, Start, Back, Up, Down };
inline constexpr int kButtons = static_cast<int>(Button::Down) + 1;

constexpr bool isDirection(Button b) {
  return b == Button::Left || b == Button::Right || b == Button::Up || b == Button::Down;
}

// What the game is reading keys for, as the front end sees it: play (it polls
// between passes), the title screen's "Press G" (its seed counter polls), a
// wait for one key (a question, "press any key", the pause), or the line
// editor (its cursor is shown).
enum class Asking { Play, Seed, Key, Line };

// The key a button gives; nothing where it has no use (Up and Down give
// letters, see nextLetter).
std::optional<Key> keyFor(Button button, Asking asking);

// While a line is typed, Up and Down step the character the pad put under the
// cursor through these; Right keeps it and moves on, A or Start is Enter.
inline constexpr std::string_view kPadLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-!?";

// The letter Up or Down puts in place of `current` (the pad's letter under
// the cursor; none when there is none): the next or the previous in
// kPadLetters, round the ends. With none, or a character not in the set,
// either gives the first, A. Nothing for other buttons.
std::optional<uint8_t> nextLetter(Button button, std::optional<uint8_t> current);

// The PC's typematic timing where the window system tells none: the X
// server's default, 660 ms before the first repeat, then 25 a second.
struct RepeatTiming {
  std::chrono::milliseconds delay{660};
  std::chrono::milliseconds interval{40};
};

// One held direction (from the d-pad or the stick) and when
// it repeats.
class HeldDirection {
 public:
  using Clock = std::chrono::steady_clock;
  explicit HeldDirection(RepeatTiming timing = {}) : timing_(timing) {}

  // `dir` went down at `now` (its first key is the caller's); another held
  // direction is let go.
  void press(Button dir, Clock::time_point now);
  // `dir` went up (nothing when another direction is held).
  void release(Button dir);
  std::optional<Button> held() const { return held_; }
  // When the next repeat is due; none when nothing is held.
  std::optional<Clock::time_point> nextRepeat() const;
  // Whether a repeat is due at `now`; true moves on to the next one. Repeats
  // missed by a late look are not made up: one key, then the schedule from now.
  bool repeatDue(Clock::time_point now);

 private:
  RepeatTiming timing_;
  std::optional<Button> held_;
  Clock::time_point next_{};
};

}  // namespace gd::pad
