// SPDX-License-Identifier: GPL-3.0-or-later
// Recording and playback of the keyboard's input as a key script (the format
// of console/key_script.h): the recorder writes every key the keyboard is given
// and every poll that found nothing, so that a player feeding the script back
// makes the same reads see the same keys and ends on the same screen.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/key_script.h"

namespace gd {

class TextScreen;

class KeyRecorder {
 public:
  // Writes `header` (a comment line) first.
  KeyRecorder(std::ostream& out, std::string_view header);
  ~KeyRecorder();
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;

  void idlePoll() { ++idle_; }
  void key(const headless::ScriptKey& key);
  // Writes what is still counted and flushes; false when the file failed.
  bool finish();

 private:
  void flushIdle();
  void line(const std::string& text);

  std::ostream& out_;
  long long idle_ = 0;
};

// Where the keyboard takes its steps from while a script plays.
class KeyPlayer {
 public:
  virtual ~KeyPlayer() = default;
  // The next step of the script, or none when it has ended.
  virtual std::optional<headless::Step> next() = 0;
  // A `screen NAME` step was reached with this screen showing.
  virtual void screenReached(const headless::Step& step, const TextScreen& screen) = 0;
  // A player of a stream that has fallen behind it: a paced host runs
  // without sleeping until it has caught up.
  virtual bool behind() const { return false; }
};

}  // namespace gd
