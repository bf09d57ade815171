// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/pad_keys.h"

#include "console/pc_keys.h"

namespace gd::pad {

// Left and Right give the arrow keys whatever the game asks. A and Start change with what it asks,
// B counts only at a question or in a line, and Back only in play. Up and Down give nothing here,
// since their letters come from nextLetter; a button with no use returns none.
std::optional<Key> keyFor(Button button, Asking asking) {
  using pc::kBackspace, pc::kEnter;
  switch (button) {
    case Button::Left:
      return Key::extended(scan::Left);
    case Button::Right:
      return Key::extended(scan::Right);
    case Button::A:
      switch (asking) {
        case Asking::Play: return Key::ch('F');
        case Asking::Seed: return Key::ch('G');
        case Asking::Key: return Key::ch('Y');
        case Asking::Line: return Key::ch(kEnter);
      }
      // Reached only when asking is none of the four values the inner switch names.
      break;
    case Button::B:
      if (asking == Asking::Key) return Key::ch('N');
      if (asking == Asking::Line) return Key::ch(kBackspace);
      break;
    case Button::Start:
      switch (asking) {
        case Asking::Play: return Key::ch('*');
        case Asking::Seed: return Key::ch('G');
        case Asking::Key: return Key::ch(' ');
        case Asking::Line: return Key::ch(kEnter);
      }
      break;
    case Button::Back:
      if (asking == Asking::Play) return Key::ch('@');
      break;
    case Button::Up:
    case Button::Down:
      break;
  }
  return std::nullopt;
}

std::optional<uint8_t> nextLetter(Button button, std::optional<uint8_t> current) {
  if (button != Button::Up && button != Button::Down) return std::nullopt;
  // A current byte outside kPadLetters counts the same as none: npos, so the first letter is
  // given.
  const std::size_t at = current ? kPadLetters.find(static_cast<char>(*current)) : std::string_view::npos;
  if (at == std::string_view::npos) return static_cast<uint8_t>(kPadLetters.front());
  const std::size_t n = kPadLetters.size();
  // Adding n before stepping down keeps the unsigned index from wrapping: with 42 letters, Down
  // from 'A' gives (0+42-1)%42 = 41, the last one, and Up from there gives (41+1)%42 = 0, back to
  // 'A'.
  const std::size_t next = button == Button::Up ? (at + 1) % n : (at + n - 1) % n;
  return static_cast<uint8_t>(kPadLetters[next]);
}

// Replaces any direction held before; the first repeat is due one delay after the press, 660 ms
// with the default timing.
void HeldDirection::press(Button dir, Clock::time_point now) {
  held_ = dir;
  next_ = now + timing_.delay;
}

// A release of a direction that is no longer the held one changes nothing.
void HeldDirection::release(Button dir) {
  if (held_ == dir) held_.reset();
}

std::optional<HeldDirection::Clock::time_point> HeldDirection::nextRepeat() const {
  if (!held_) return std::nullopt;
  return next_;
}

bool HeldDirection::repeatDue(Clock::time_point now) {
  if (!held_ || now < next_) return false;
  next_ += timing_.interval;
  // With a 40 ms interval, a repeat due at 1000 ms and a look at 1100 ms, next_ becomes 1040,
  // which is not after 1100, so it moves to 1140: one repeat is reported instead of three.
  if (next_ <= now) next_ = now + timing_.interval;
  return true;
}

}  // namespace gd::pad
