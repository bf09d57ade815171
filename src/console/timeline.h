// SPDX-License-Identifier: GPL-3.0-or-later
// Watching a recording: a timeline over the passes a replay makes. It plays
// the recording's steps to the keyboard (one idle poll at a time, so it can
// stop anywhere) and counts every pass the program hands the host (each call
// of Host::pace). Pausing, speeds, stepping and jumps are decided here; a
// jump forward runs the passes up to its target at full speed, a jump back
// restarts the run (the Rewind exception, caught where the run began) and
// replays from the first pass at full speed. When watching starts, the whole
// recording is replayed once at full speed to learn its length and where its
// games start and end. The recording may grow while it is watched (append).
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/key_recorder.h"
#include "console/key_script.h"
#include "console/keyboard.h"
#include "console/sound_clock.h"

namespace gd {

// Thrown from the host to restart the run from its first pass; whoever
// started the run resets the machine, calls Timeline::restarted() and runs
// the program again.
struct Rewind {};

// What a key does while a recording is watched.
enum class WatchAction {
  PauseResume,
  Back10,
  Forward10,
  Back60,
  Forward60,
  ToStart,
  PreviousMark,  // the previous game start or end
  NextMark,      // the next game start or end
  Slower,
  Faster,
  Step,      // one pass, while paused
  TakeOver,  // the player plays on from here
};

// The action of a key while watching, or none (the key is then ignored).
std::optional<WatchAction> watchActionFor(Key key);

// The sound clock of a watched run: the device's clock while the timeline
// plays at 1x, a silent clock that never sleeps otherwise (full-speed
// replay, pause, other speeds). Its count of steps runs on without a break
// across the switches.
class WatchSoundClock final : public SoundClock {
 public:
  explicit WatchSoundClock(std::unique_ptr<SoundClock> device);
  void setAudible(bool audible);
  bool audible() const { return audible_; }

  uint64_t now() override;
  uint64_t schedule(const SoundEntry& entry, uint64_t at) override;
  void silence() override;
  void waitUntil(uint64_t step) override;
  void attach(Keyboard& keyboard, Host& host) override { device_->attach(keyboard, host); }

 private:
  std::unique_ptr<SoundClock> device_;
  bool audible_ = false;
  uint64_t silentNow_ = 0;    // the count while silent
  uint64_t deviceBase_ = 0;   // device count when it last became audible
  uint64_t countBase_ = 0;    // our count at that moment
};

class Timeline final : public KeyPlayer {
 public:
  using Source = std::function<std::optional<keyscript::Step>()>;
  // Speeds in quarters: 1/4, 1/2, 1, 2, 4, 16.
  static constexpr int kSpeeds[] = {1, 2, 4, 8, 16, 64};
  static constexpr int kNormalSpeed = 2;  // index of 1x

  // `source` gives the recording's steps as they are needed (nothing at its
  // current end); `passesPerSecond` is the pace of a game pass at 1x.
  Timeline(Source source, int passesPerSecond);

  // More of a recording that grows while it is watched.
  void append(keyscript::Step step) { steps_.push_back(std::move(step)); }

  // ---- The keyboard's side ----
  // The keyboard's options for a run watched with this timeline.
  KeyboardOptions keyboardOptions(std::size_t queueLimit) {
    KeyboardOptions o;
    o.queueLimit = queueLimit;
    o.player = this;
    o.livePlayback = true;
    return o;
  }
  std::optional<keyscript::Step> next() override;
  void screenReached(const keyscript::Step& step, const TextScreen& screen) override;

  // ---- The host's side ----
  enum class Move { Fast, Paced };
  // One pass of the given kind has begun: Fast while a jump runs to its target.
  Move pass(Pace kind);
  // A jump back (or the first look at the whole recording) wants the run
  // restarted: the host throws Rewind.
  bool rewindWanted() const { return rewind_; }
  // Paused, and no step asked for: the host waits for a key.
  bool holding() const { return paused_ && pass_ >= target_ && !rewind_; }
  // The run was restarted from its beginning.
  void restarted();
  // The program ended by itself; true when the run must start again (it was
  // the first look at the whole recording).
  bool programEnded();
  // Still watching: the recording has not ended and nobody took over.
  bool watching() const { return !ended_ && !takenOver_; }
  // The keys a watcher presses. True when the key was a watch key.
  bool press(Key key, bool repeat);
  void act(WatchAction action);

  // The sound clock to switch (none: no sound to switch).
  void setSoundClock(WatchSoundClock* clock) { clock_ = clock; }

  // ---- What is shown ----
  uint64_t passNumber() const { return pass_; }
  uint64_t lastPass() const { return endPass_; }
  bool paused() const { return paused_; }
  int speedQuarters() const { return kSpeeds[speed_]; }
  bool fast() const { return pass_ < target_ || scanning_; }
  // Milliseconds from the start to the pass at 1x.
  int64_t timeAt(uint64_t pass) const;
  // How long a pass of this kind lasts at the chosen speed.
  std::chrono::microseconds passDuration(Pace kind) const {
    return std::chrono::microseconds(passLength(kind) * 4 / kSpeeds[speed_]);
  }
  // The status line, in code-page-437 bytes: "\x10 1x  01:23 / 05:40  game 2/3".
  std::string statusText() const;
  // The pass numbers of each game's first and last pass.
  const std::vector<uint64_t>& gameStarts() const { return starts_; }
  const std::vector<uint64_t>& gameEnds() const { return ends_; }

 private:
  // Where the timeline stands, or will once a jump still running lands.
  uint64_t aimedAt() const;
  void jumpTo(uint64_t target);
  void jumpBy(int64_t ms);
  void updateSound();
  int64_t passLength(Pace kind) const;

  Source source_;
  std::vector<keyscript::Step> steps_;
  std::size_t cursor_ = 0;  // the next step to play
  long idleLeft_ = 0;       // idle polls still to give from the current step
  int64_t gamePassUs_;

  // Learnt as passes are first made: the time at the end of each pass (us).
  std::vector<int64_t> ends_us_;
  std::vector<uint64_t> starts_;
  std::vector<uint64_t> ends_;
  bool inGame_ = false;

  uint64_t pass_ = 0;
  int64_t timeUs_ = 0;
  uint64_t target_ = 0;      // passes up to here run at full speed
  uint64_t endPass_ = 0;     // the last pass of the recording, once known
  bool endKnown_ = false;
  bool scanning_ = true;     // the first look at the whole recording
  bool rewind_ = false;
  bool paused_ = false;
  int speed_ = kNormalSpeed;
  bool ended_ = false;
  bool takenOver_ = false;
  WatchSoundClock* clock_ = nullptr;
};

}  // namespace gd
