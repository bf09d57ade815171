// SPDX-License-Identifier: GPL-3.0-or-later
// Pasted text on its way to a line being typed. A paste is taken whole (up to
// a line's length) and handed to the keyboard as its queue drains, so none of
// it is lost to the queue's size or to the rule that drops auto-repeats. Only
// its first line is kept: the player ends the line, never the paste. Keys
// typed while a paste is still being handed over wait behind it.
#pragma once
#include <cstddef>
#include <deque>

#include "console/keyboard.h"

namespace gd::term {

class PasteBuffer {
 public:
  // As many characters as a line holds; the rest of a longer paste is dropped.
  static constexpr std::size_t kLimit = 255;

  // A new paste begins.
  void begin();
  // A pasted character: printable ones and Tab are kept; a line end drops
  // the rest of this paste; other controls are dropped.
  void addPasted(Key key);
  // A typed key that must follow what is still waiting.
  void addTyped(Key key);
  bool empty() const { return waiting_.empty(); }
  void clear();

  // Presses waiting keys while the keyboard takes them; returns how many
  // were taken.
  std::size_t deliver(Keyboard& keyboard) {
    std::size_t n = 0;
    while (!waiting_.empty() && keyboard.press(waiting_.front())) {
      waiting_.pop_front();
      ++n;
    }
    return n;
  }

 private:
  std::deque<Key> waiting_;
  std::size_t pastedCount_ = 0;  // characters kept from the current paste
  bool lineEnded_ = false;       // the current paste reached a line end
};

}  // namespace gd::term
