// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "console/pad_keys.h"

namespace gd::pad {
namespace {

using namespace std::chrono_literals;

TEST(PadKeys, EachButtonMeansWhatTheGameAsksFor) {
  const std::optional<Key> none;
  const Key left = Key::extended(scan::Left), right = Key::extended(scan::Right);
  const struct {
    Button button;
    std::optional<Key> play, seed, key, line;
  } cases[] = {
      {Button::Left, left, left, left, left},
      {Button::Right, right, right, right, right},
      {Button::A, Key::ch('F'), Key::ch('G'), Key::ch('Y'), Key::ch(13)},
      {Button::B, none, none, Key::ch('N'), Key::ch(8)},
      {Button::Start, Key::ch('*'), Key::ch('G'), Key::ch(' '), Key::ch(13)},
      {Button::Back, Key::ch('@'), none, none, none},
      // Up and Down type letters while a line is typed (nextLetter), and
      // nothing else anywhere.
      {Button::Up, none, none, none, none},
      {Button::Down, none, none, none, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    EXPECT_EQ(keyFor(c.button, Asking::Play), c.play);
    EXPECT_EQ(keyFor(c.button, Asking::Seed), c.seed);
    EXPECT_EQ(keyFor(c.button, Asking::Key), c.key);
    EXPECT_EQ(keyFor(c.button, Asking::Line), c.line);
  }
}

// A line typed with the pad alone: the first Up or Down gives A, then they
// step through the set round its ends; a character the pad did not put there
// starts again from A.
TEST(PadKeys, UpAndDownStepTheLetterUnderTheCursor) {
  const std::optional<uint8_t> none;
  const struct {
    Button button;
    std::optional<uint8_t> current, next;
  } cases[] = {
      {Button::Up, none, 'A'},       {Button::Down, none, 'A'},
      {Button::Up, 'A', 'B'},        {Button::Down, 'B', 'A'},
      {Button::Up, 'F', 'G'},        {Button::Up, 'Z', '0'},
      {Button::Down, '0', 'Z'},      {Button::Up, '9', ' '},
      {Button::Up, ' ', '.'},        {Button::Up, '?', 'A'},
      {Button::Down, 'A', '?'},      {Button::Up, 'x', 'A'},
      {Button::Down, 0xDB, 'A'},     {Button::A, 'A', none},
      {Button::Right, 'A', none},    {Button::Left, none, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.button) << " from "
                                    << (c.current ? static_cast<int>(*c.current) : -1));
    EXPECT_EQ(nextLetter(c.button, c.current), c.next);
  }
  // Up steps through every letter once before it comes round.
  std::optional<uint8_t> at;
  std::string seen;
  for (std::size_t i = 0; i < kPadLetters.size(); ++i) seen += static_cast<char>(*(at = nextLetter(Button::Up, at)));
  EXPECT_EQ(seen, kPadLetters);
  EXPECT_EQ(nextLetter(Button::Up, at), 'A');
}

TEST(PadKeys, AHeldDirectionRepeatsAsAHeldKey) {
  using Clock = HeldDirection::Clock;
  const Clock::time_point t0{};
  HeldDirection held(RepeatTiming{500ms, 30ms});
  EXPECT_FALSE(held.nextRepeat());
  held.press(Button::Left, t0);
  EXPECT_EQ(held.nextRepeat(), t0 + 500ms);
  EXPECT_FALSE(held.repeatDue(t0 + 499ms));
  EXPECT_TRUE(held.repeatDue(t0 + 500ms));
  EXPECT_FALSE(held.repeatDue(t0 + 529ms));
  EXPECT_TRUE(held.repeatDue(t0 + 530ms));
  // A late look gives one repeat, not a burst, and the schedule goes on from it.
  EXPECT_TRUE(held.repeatDue(t0 + 700ms));
  EXPECT_FALSE(held.repeatDue(t0 + 700ms));
  EXPECT_EQ(held.nextRepeat(), t0 + 730ms);
  // The other direction takes over, with its own delay; letting go of the
  // first then changes nothing.
  held.press(Button::Right, t0 + 710ms);
  held.release(Button::Left);
  EXPECT_EQ(held.held(), Button::Right);
  EXPECT_EQ(held.nextRepeat(), t0 + 1210ms);
  held.release(Button::Right);
  EXPECT_FALSE(held.held());
  EXPECT_FALSE(held.repeatDue(t0 + 5s));
}

}  // namespace
}  // namespace gd::pad
