// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard: a key queue fed by the front end, soft keys and their
// expansion, the break flag, and the three ways of reading (poll, waitKey,
// readLine with its line editor).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/line_editor.h"

namespace gd {

class TextScreen;
class Speaker;
class Host;
class KeyRecorder;
class KeyPlayer;

// One key press as the front end delivers it: a character code 1..255, or
// code 0 with the scan code of an extended key.
struct Key {
  uint8_t code = 0;
  uint8_t scan = 0;
  static Key ch(uint8_t c) { return Key{c, 0}; }
  static Key extended(uint8_t s) { return Key{0, s}; }
  bool operator==(const Key&) const = default;
};

namespace scan {
constexpr uint8_t F1 = 59;  // F1..F10 are 59..68
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                  PgDn = 81, Ins = 82, Del = 83, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119,
                  CtrlLeft = 115, CtrlRight = 116;
}  // namespace scan

// Keys the PC keyboard's type-ahead buffer holds: the queue of the front ends
// played at the pace of play.
constexpr std::size_t kPcKeyQueue = 15;

struct KeyboardOptions {
  // Keys the queue holds: 0 means no limit (the headless runner); the paced
  // front ends use kPcKeyQueue.
  std::size_t queueLimit = 0;
  // Writes what every read saw as a key script (none: not recorded).
  KeyRecorder* recorder = nullptr;
  // Takes the keys from a script instead of the host while it has steps.
  KeyPlayer* player = nullptr;
  // Playback at the pace of the host: the host's input is still looked at, but
  // only Ctrl+Break and the host's quit count; when the script ends the
  // host's keys take over. Otherwise the end of the script is the end of input.
  bool livePlayback = false;
};

class Keyboard {
 public:
  Keyboard(TextScreen& screen, Speaker& speaker, Host& host, const KeyboardOptions& options = {});

  // Reading (the game's side).
  std::string poll();
  std::string waitKey();
  std::string readLine(std::string_view prompt);
  void setSoftKey(int n, std::string_view text);
  const std::string& softKey(int n) const;

  // Delivering (the front end's side). press() returns false when the key was
  // dropped: the queue is full, or a script is playing.
  bool press(Key key);
  void pressBreak();
  bool breakPending() const { return breakFlag_; }
  // Consumes a pending break (the sound queue's wait ends the program on it).
  bool takeBreak();
  std::size_t queued() const { return queue_.size(); }
  // 0 means no limit (the headless runner).
  void setQueueLimit(std::size_t limit) { limit_ = limit; }
  // A script is supplying the keys.
  bool playing() const { return player_ != nullptr; }
  // A script plays at the host's pace, the host's keys taking over after it.
  bool playingLive() const { return player_ != nullptr && live_; }
  // The script being played is a stream this run has fallen behind.
  bool playbackBehind() const;

 private:
  // One delivery of the reading rule: a character, or an extended key's scan code.
  using Read = TypedKey;
  bool readAvailable(Read& out);  // the reading rule on what is already here
  Read readWaiting();             // the reading rule, waiting for a key
  void refuse();
  // Brings input to the queue: from the script while one plays, else from the host.
  void fetch(bool wait);
  // One fetch from the script; false once it has ended.
  bool playStep(bool wait);
  bool accept(Key key);

  TextScreen& screen_;
  Speaker& speaker_;
  Host& host_;
  std::deque<Key> queue_;
  std::size_t limit_ = 0;
  KeyRecorder* recorder_ = nullptr;
  KeyPlayer* player_ = nullptr;
  bool live_ = false;
  long idleLeft_ = 0;  // polls still to find nothing from the current idle step
  std::array<std::string, 10> softKeys_{};
  std::string expansion_;
  bool breakFlag_ = false;
};

}  // namespace gd
