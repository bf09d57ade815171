// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/timeline.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <utility>

#include "console/pacing.h"

namespace gd {

namespace {

// Replays a recorded key script one step at a time while counting the game's paced passes, and the
// first time each pass is made it learns its moment (ends_us_) and the start and end marks of
// games. Watch keys become actions that set target_: a target ahead makes pass() answer Fast until
// it is reached, a target behind sets rewind_ for a replay from the start. While scanning,
// reaching the end of the script records the end and throws Rewind. WatchSoundClock wraps the
// device clock so sound is heard only in normal play; it keeps its own step count while silent and
// maps counts onto the device through a pair of bases.
constexpr uint64_t kNoEnd = std::numeric_limits<uint64_t>::max();

struct WatchKey {
  Key key;
  WatchAction action;
};

// The keys of the timeline, the same in every front end.
constexpr std::array<WatchKey, 13> kWatchKeys{{
    {Key{' ', 0}, WatchAction::PauseResume},
    {Key{0, scan::Left}, WatchAction::Back10},
    {Key{0, scan::Right}, WatchAction::Forward10},
    {Key{0, scan::PgUp}, WatchAction::Back60},
    {Key{0, scan::PgDn}, WatchAction::Forward60},
    {Key{0, scan::Home}, WatchAction::ToStart},
    {Key{'[', 0}, WatchAction::PreviousMark},
    {Key{']', 0}, WatchAction::NextMark},
    {Key{'-', 0}, WatchAction::Slower},
    {Key{'+', 0}, WatchAction::Faster},
    {Key{'=', 0}, WatchAction::Faster},  // '+' without Shift
    {Key{'.', 0}, WatchAction::Step},
    {Key{'\t', 0}, WatchAction::TakeOver},
}};

// Negative times show as 00:00 and minutes do not wrap at 60: 3725000 ms gives "62:05".
std::string clockText(int64_t ms) {
  const int64_t s = std::max<int64_t>(0, ms) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

}  // namespace

std::optional<WatchAction> watchActionFor(Key key) {
  for (const WatchKey& k : kWatchKeys) {
    // The first matching key in the table wins; a key absent from it gives no action.
    if (k.key == key) return k.action;
  }
  return std::nullopt;
}

// ---- WatchSoundClock ----

WatchSoundClock::WatchSoundClock(std::unique_ptr<SoundClock> device) : device_(std::move(device)) {}

void WatchSoundClock::setAudible(bool audible) {
  if (audible == audible_) return;
  // Going audible records the device's step and the silent count, so counting resumes where
  // silence froze it: silentNow_ 1000 and device 5000 means device 5100 reads as 1100.
  if (audible) {
    deviceBase_ = device_->now();
    countBase_ = silentNow_;
  } else {
    silentNow_ = now();
    device_->silence();
  }
  audible_ = audible;
}

uint64_t WatchSoundClock::now() {
  if (!audible_) return silentNow_;
  return countBase_ + (device_->now() - deviceBase_);
}

uint64_t WatchSoundClock::schedule(const SoundEntry& entry, uint64_t at) {
  if (!audible_) return std::max(at, silentNow_);
  // A step before countBase_ maps to deviceBase_, which the device then takes as now if it has
  // passed; the device's answer is mapped back into the count.
  const uint64_t onDevice = at > countBase_ ? at - countBase_ + deviceBase_ : deviceBase_;
  return device_->schedule(entry, onDevice) - deviceBase_ + countBase_;
}

void WatchSoundClock::silence() {
  if (audible_) device_->silence();
}

void WatchSoundClock::waitUntil(uint64_t step) {
  if (!audible_) {
    // A silent wait does not sleep: the count jumps straight to the step.
    silentNow_ = std::max(silentNow_, step);
    return;
  }
  device_->waitUntil(step > countBase_ ? step - countBase_ + deviceBase_ : deviceBase_);
}

// ---- Timeline ----

Timeline::Timeline(Source source, int passesPerSecond)
    : source_(std::move(source)),
      gamePassUs_(1'000'000 / std::max(1, passesPerSecond)),
      target_(kNoEnd) {}

std::optional<keyscript::Step> Timeline::next() {
  if (takenOver_ || ended_) return std::nullopt;
  // A long idle step left over from before is handed out as single polls.
  if (idleLeft_ > 0) {
    --idleLeft_;
    keyscript::Step idle;
    idle.kind = keyscript::Step::Kind::Idle;
    idle.idle = 1;
    return idle;
  }
  if (cursor_ == steps_.size()) {
    // Steps are pulled from the source only when the cache runs out; a replay after a rewind reads
    // steps_ again.
    if (std::optional<keyscript::Step> more = source_ ? source_() : std::nullopt) steps_.push_back(std::move(*more));
  }
  if (cursor_ == steps_.size()) {
    // The end of the script during the scan records the end pass, then unwinds the run so it
    // starts over.
    if (scanning_) {
      programEnded();
      throw Rewind{};
    }
    ended_ = true;
    updateSound();
    return std::nullopt;
  }
  keyscript::Step step = steps_[cursor_++];
  if (step.kind == keyscript::Step::Kind::Idle && step.idle > 1) {
    // One poll at a time, so that a take-over acts at the next poll.
    idleLeft_ = step.idle - 1;
    step.idle = 1;
  }
  return step;
}

void Timeline::screenReached(const keyscript::Step& step, const TextScreen&) { throw keyscript::screenStepRefused(step); }

int64_t Timeline::passLength(Pace kind) const {
  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  switch (kind) {
    case Pace::GamePass:
    case Pace::DemoPass:
      // Game and demo passes last 1000000 / passesPerSecond microseconds: at 18 passes a second,
      // 55555.
      return gamePassUs_;
    case Pace::SeedPoll:
      return duration_cast<microseconds>(pacing::kSeedPollPeriod).count();
    case Pace::FlashFrame:
      return duration_cast<microseconds>(pacing::kFlashFrame).count();
    case Pace::TallyStep:
      return duration_cast<microseconds>(pacing::kTallyStep).count();
  }
  return 0;
}

Timeline::Move Timeline::pass(Pace kind) {
  ++pass_;
  timeUs_ += passLength(kind);
  // Only a pass beyond the known ones adds to ends_us_; replays just count passes again.
  if (pass_ > ends_us_.size()) {
    // A pass made for the first time: learn its moment and the games' marks.
    ends_us_.push_back(timeUs_);
    const bool game = kind == Pace::GamePass;
    // A game starts at the first game pass after any other kind and ends at the pass before the
    // first pass of another kind.
    if (game && !inGame_) starts_.push_back(pass_);
    if (!game && inGame_) ends_.push_back(pass_ - 1);
    inGame_ = game;
  }
  // While target_ is kNoEnd every pass answers Fast; programEnded's target of 0 makes every pass
  // Paced.
  if (pass_ == target_) updateSound();  // landed
  return pass_ < target_ ? Move::Fast : Move::Paced;
}

void Timeline::restarted() {
  // Only the position is reset; learned moments, marks, target_ and the known end stay for the
  // replay.
  pass_ = 0;
  timeUs_ = 0;
  cursor_ = 0;
  idleLeft_ = 0;
  rewind_ = false;
  ended_ = false;
  updateSound();
}

bool Timeline::programEnded() {
  if (!scanning_) return false;
  scanning_ = false;
  if (inGame_) ends_.push_back(pass_);  // the recording ends in a game
  endKnown_ = true;
  endPass_ = pass_;
  target_ = 0;
  rewind_ = true;
  return true;
}

int64_t Timeline::timeAt(uint64_t pass) const {
  // The time is the end of the pass in milliseconds, clamped to the last known pass.
  if (pass == 0 || ends_us_.empty()) return 0;
  const auto known = static_cast<uint64_t>(ends_us_.size());
  return ends_us_[static_cast<std::size_t>(std::min(pass, known) - 1)] / 1000;
}

void Timeline::jumpTo(uint64_t target) {
  target = std::max<uint64_t>(target, 1);
  // With the end known the target is clamped to passes 1..endPass_.
  if (endKnown_) target = std::min(target, std::max<uint64_t>(endPass_, 1));
  // Back: a replay from the start; on: the passes up to it at full speed;
  // here (after keys that undid each other): nothing to run.
  rewind_ = target < pass_;
  target_ = target;
  updateSound();
}

uint64_t Timeline::aimedAt() const {
  // A pending rewind or forward jump counts as the current place; otherwise it is the pass
  // reached.
  return rewind_ || target_ > pass_ ? target_ : pass_;
}

void Timeline::jumpBy(int64_t ms) {
  // From where a jump still running will land, so that keys pressed
  // meanwhile add up.
  const uint64_t from = aimedAt();
  // The start time is the current time, or the learned end time of the pass a pending jump aims
  // at.
  const int64_t fromUs = from == pass_ ? timeUs_ : from == 0 ? 0 : ends_us_[static_cast<std::size_t>(from - 1)];
  const int64_t wanted = fromUs + ms * 1000;
  if (wanted <= 0) return jumpTo(1);
  // ends_us_ is sorted, so this finds the first pass ending at or after the wanted time; pass
  // numbers start at 1.
  const auto at = std::lower_bound(ends_us_.begin(), ends_us_.end(), wanted);
  if (at != ends_us_.end()) return jumpTo(static_cast<uint64_t>(at - ends_us_.begin()) + 1);
  // Beyond what is known of a growing recording: as many game passes as the time takes.
  jumpTo(ends_us_.size() + static_cast<uint64_t>((wanted - (ends_us_.empty() ? 0 : ends_us_.back())) / gamePassUs_) + 1);
}

bool Timeline::press(Key key, bool repeat) {
  if (!watching()) return false;
  const std::optional<WatchAction> action = watchActionFor(key);
  if (!action) return false;
  // A held pause or take-over key is swallowed rather than toggling over and over.
  if (repeat && (*action == WatchAction::PauseResume || *action == WatchAction::TakeOver)) return true;
  act(*action);
  return true;
}

void Timeline::act(WatchAction action) {
  // The first look at the recording runs before anything is shown.
  if (!watching() || scanning_) return;
  std::vector<uint64_t> marks;
  switch (action) {
    case WatchAction::PauseResume:
      paused_ = !paused_;
      break;
    case WatchAction::Back10:
    case WatchAction::Forward10:
    case WatchAction::Back60:
    case WatchAction::Forward60: {
      const int64_t ms = action == WatchAction::Back10 || action == WatchAction::Forward10 ? 10'000 : 60'000;
      jumpBy(action == WatchAction::Back10 || action == WatchAction::Back60 ? -ms : ms);
      break;
    }
    case WatchAction::ToStart:
      jumpTo(1);
      break;
    case WatchAction::PreviousMark:
    case WatchAction::NextMark: {
      // Game starts and ends are merged into one sorted list of marks.
      marks = starts_;
      marks.insert(marks.end(), ends_.begin(), ends_.end());
      std::sort(marks.begin(), marks.end());
      const uint64_t from = aimedAt();
      if (action == WatchAction::NextMark) {
        // The next mark lies strictly after the aimed pass, none meaning no jump; the previous one
        // lies strictly before it, or else pass 1 is used.
        const auto at = std::upper_bound(marks.begin(), marks.end(), from);
        if (at != marks.end()) jumpTo(*at);
      } else {
        const auto at = std::lower_bound(marks.begin(), marks.end(), from);
        jumpTo(at == marks.begin() ? 1 : *(at - 1));
      }
      break;
    }
    case WatchAction::Slower:
      speed_ = std::max(speed_ - 1, 0);
      break;
    case WatchAction::Faster:
      // The speed index stays within kSpeeds.
      speed_ = std::min<int>(speed_ + 1, std::size(kSpeeds) - 1);
      break;
    case WatchAction::Step:
      // Only while paused with no jump pending: one more pass is let through, which then lands as
      // Paced.
      if (paused_ && !rewind_ && target_ <= pass_) target_ = pass_ + 1;
      break;
    case WatchAction::TakeOver:
      takenOver_ = true;
      paused_ = false;
      // A forward jump under way is cut off at the current pass; a pending rewind is kept.
      if (!rewind_ && target_ > pass_) target_ = pass_;
      break;
  }
  updateSound();
}

void Timeline::updateSound() {
  if (clock_ == nullptr) return;
  // Sound is heard only in plain playback at normal speed with no jump pending, or once no longer
  // watching, and never during the scan.
  const bool normal = !paused_ && speed_ == kNormalSpeed && pass_ >= target_ && !rewind_;
  clock_->setAudible(!scanning_ && (normal || !watching()));
}

std::string Timeline::statusText() const {
  std::string text;
  if (!watching()) return text;
  if (fast()) {
    text = "\xAF";  // >>
  } else if (paused_) {
    text = "\xBA";  // a pause sign: two bars
  } else {
    text = "\x10";  // a play sign
  }
  static constexpr const char* kSpeedNames[] = {"1/4x", "1/2x", "1x", "2x", "4x", "16x"};
  text += ' ';
  text += kSpeedNames[speed_];
  text += "  " + clockText(timeAt(pass_)) + " / " + (endKnown_ ? clockText(timeAt(endPass_)) : "--:--");
  if (!starts_.empty()) {
    // The game number counts the starts at or before the current pass; before the first game it
    // shows "-".
    const auto n = std::upper_bound(starts_.begin(), starts_.end(), pass_) - starts_.begin();
    text += "  game " + (n == 0 ? std::string("-") : std::to_string(n)) + "/" + std::to_string(starts_.size());
  }
  return text;
}

}  // namespace gd
