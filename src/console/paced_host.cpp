// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/paced_host.h"

#include <algorithm>

#include "console/console.h"
#include "console/errors.h"
#include "console/speaker.h"
#include "console/text_screen.h"
#include "console/timeline.h"

namespace gd {

PacedHost::PacedHost(const PacedOptions& options)
    : options_(options),
      passClock_(std::chrono::nanoseconds(1'000'000'000LL / std::max(1, options.passesPerSecond))),
      flashClock_(pacing::kFlashFrame),
      tallyClock_(pacing::kTallyStep),
      seed_(options.seedStall) {}

void PacedHost::connect(Console& console) {
  screen_ = &console.screen;
  keyboard_ = &console.keyboard;
  speaker_ = &console.speaker;
  epoch_ = now();
}

bool PacedHost::key(Key k, bool repeat) {
  if (holding_) {
    if (!repeat) delivered_ = true;  // any key ends the hold
    return false;
  }
  if (quitPending_ || keyboard_ == nullptr) return false;
  if (timeline_ != nullptr && timeline_->watching()) {
    // While a recording is watched its keys are the timeline's; the game sees none.
    if (timeline_->press(k, repeat)) delivered_ = true;
    return false;
  }
  if (seed_.hold(HeldKey{k, repeat}, now())) {
    delivered_ = true;  // a key came: the seed counter's sleep ends
    return false;
  }
  // Held keys must not pile up: the game takes one key per pass and the
  // keyboard repeats faster, so a repeat is dropped while a key still waits.
  if (repeat && keyboard_->queued() > 0) return false;
  if (!keyboard_->press(k)) return false;  // the queue is full, as the PC's was
  delivered_ = true;
  return true;
}

void PacedHost::padButton(pad::Button button, bool down) {
  const bool direction = pad::isDirection(button);
  if (!down) {
    if (direction) padHeld_.release(button);
    return;
  }
  if (direction) {
    if (padHeld_.held() == button) return;  // the stick moving on within its side
    padHeld_.press(button, now());
  }
  padPress(button, false);
}

void PacedHost::padPress(pad::Button button, bool repeat) {
  const pad::Asking asked = asking();
  if (auto k = pad::keyFor(button, asked)) {
    key(*k, repeat);
    return;
  }
  if (asked != pad::Asking::Line || screen_ == nullptr) return;
  // Up/Down while a line is typed: the letter under the cursor (the one they
  // put there last, if the cursor is still on it) is replaced by the next one,
  // typed over it and stepped back onto.
  const int row = cursorWanted_.row, col = cursorWanted_.col;
  std::optional<uint8_t> current;
  if (padLetter_ && padLetter_->row == row && padLetter_->col == col &&
      screen_->cell(row, col).ch == padLetter_->ch) {
    current = padLetter_->ch;
  }
  const auto letter = pad::nextLetter(button, current);
  if (!letter || !key(Key::ch(*letter), repeat)) return;
  key(Key::extended(scan::Left), false);
  padLetter_ = PadLetter{row, col, *letter};
}

void PacedHost::breakKey() {
  if (holding_) {
    delivered_ = true;
    return;
  }
  if (quitPending_ || keyboard_ == nullptr) return;
  // Silences the speaker at once, whatever the game is doing.
  keyboard_->pressBreak();
  delivered_ = true;
}

void PacedHost::quit() {
  if (holding_) {
    delivered_ = true;
    return;
  }
  if (quitPending_) return;
  quitPending_ = true;
  quitAt_ = now();
}

bool PacedHost::deliver(const pc::Action& action) {
  using Kind = pc::Action::Kind;
  switch (action.kind) {
    case Kind::None:
      return false;
    case Kind::Press:
      return key(action.key, action.repeat);
    case Kind::Break:
      if (!action.repeat) breakKey();
      return false;
    case Kind::Refused:
      refused();
      return false;
    case Kind::Quit:
    case Kind::ToggleFullscreen:
    case Kind::Suspend:
      hostAction(action.kind, action.repeat);
      return false;
  }
  return false;
}

void PacedHost::hostAction(pc::Action::Kind kind, bool /*repeat*/) {
  if (kind == pc::Action::Kind::Quit) quit();
}

void PacedHost::deliverHeld(const Key& k, bool repeat) { key(k, repeat); }

void PacedHost::endSeedMode() {
  seed_.stop([this](const HeldKey& h) { deliverHeld(h.key, h.repeat); });
}

void PacedHost::lookIfDue() {
  // Straight after a sleep that saw no input there is no need to look again.
  if (now() >= quietUntil_) sleepUntil(now());
  padRepeat(now());
}

void PacedHost::padRepeat(Clock::time_point at) {
  if (!padHeld_.held() || !padHeld_.repeatDue(at)) return;
  padPress(*padHeld_.held(), true);
}

void PacedHost::checkQuit(bool atRead) {
  if (!quitPending_) return;
  // At a keyboard read the run ends exactly where a replay of its recording
  // ends; elsewhere only once the grace time is over.
  if (atRead || now() - quitAt_ >= options_.quitGrace) throw HostClosed{};
}

void PacedHost::playRefusals() {
  if (refusals_ == 0 || speaker_ == nullptr || inRefusal_) return;
  inRefusal_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{inRefusal_};
  while (refusals_ > 0) {
    --refusals_;
    // The refusal beep of the line editor: 1000 Hz then 500 Hz, a tick each.
    speaker_->tone(1000, 1);
    speaker_->tone(500, 1);
  }
}

bool PacedHost::blinkOn(Clock::time_point at) const {
  return ((at - epoch_) / kBlinkHalfPeriod) % 2 == 0;
}

std::string PacedHost::timelineText() const {
  return timeline_ != nullptr ? timeline_->statusText() : std::string();
}

bool PacedHost::frameWanted(Clock::time_point at) const {
  return repaint_ || timelineText() != shownTimeline_ || screen_->version() != shownVersion_ || cursorWanted_ != cursorShown_ ||
         (blinking_ && blinkOn(at) != shownBlink_);
}

void PacedHost::frame(Clock::time_point at, bool force) {
  if (screen_ == nullptr || !frameWanted(at)) return;
  if (!force && at - lastFrame_ < options_.frameInterval) return;
  const bool blink = blinkOn(at);
  const uint64_t version = screen_->version();
  repaint_ = false;
  shownTimeline_ = timelineText();
  blinking_ = present(*screen_, blink, cursorWanted_);
  lastFrame_ = at;
  shownVersion_ = version;
  shownBlink_ = blink;
  cursorShown_ = cursorWanted_;
}

PacedHost::Clock::time_point PacedHost::nextWake(Clock::time_point at) const {
  Clock::time_point wake = Clock::time_point::max();
  if (repaint_ || screen_->version() != shownVersion_ || cursorWanted_ != cursorShown_ ||
      timelineText() != shownTimeline_) {
    wake = std::min(wake, lastFrame_ + options_.frameInterval);
  }
  if (blinking_) {
    const auto phase = (at - epoch_) / kBlinkHalfPeriod;
    wake = std::min(wake, epoch_ + (phase + 1) * kBlinkHalfPeriod);
  }
  if (quitPending_) wake = std::min(wake, quitAt_ + options_.quitGrace);
  if (auto repeat = padHeld_.nextRepeat()) wake = std::min(wake, *repeat);
  return wake;
}

void PacedHost::waitUntil(std::optional<Clock::time_point> deadline, bool stopOnKey, bool atRead) {
  delivered_ = false;
  for (;;) {
    const Clock::time_point at = now();
    padRepeat(at);
    frame(at, false);
    checkQuit(atRead);
    if (stopOnKey && delivered_) return;
    if (deadline && at >= *deadline) return;
    Clock::time_point wake = nextWake(at);
    if (deadline) wake = std::min(wake, *deadline);
    sleepUntil(wake == Clock::time_point::max() ? std::nullopt : std::optional(wake));
    // Slept to the end: nothing came meanwhile.
    if (const Clock::time_point woke = now(); woke >= wake) quietUntil_ = woke + kQuietSpan;
  }
}

void PacedHost::fetchKeys(Keyboard&, bool wait) {
  checkQuit(true);
  if (timeline_ != nullptr && timeline_->watching()) {
    if (timeline_->rewindWanted()) throw Rewind{};
    if (timeline_->fast()) return fastLook();
  }
  delivered_ = false;
  waitingForKey_ = wait;
  if (wait) {
    endSeedMode();
    if (!delivered_ && !feedHeld()) waitUntil(std::nullopt, true, true);
    playRefusals();
    waitingForKey_ = false;
    return;
  }
  feedHeld();
  lookIfDue();
  frame(now(), false);
  checkQuit(true);
  playRefusals();
}

pad::Asking PacedHost::asking() const {
  if (cursorShown()) return pad::Asking::Line;
  if (waitingForKey_) return pad::Asking::Key;
  return lastPace_ == Pace::SeedPoll ? pad::Asking::Seed : pad::Asking::Play;
}

void PacedHost::fastLook() {
  // A look costs a system call: at full speed only one pass in many looks.
  constexpr uint64_t kPassesBetweenLooks = 4096;
  if (++fastPasses_ % kPassesBetweenLooks == 0) sleepUntil(now());
  if (timeline_->rewindWanted()) throw Rewind{};
}

void PacedHost::watchPace(Pace pace) {
  lastPace_ = pace;
  checkQuit(false);
  if (timeline_->pass(pace) == Timeline::Move::Fast) {
    watchStarted_ = false;
    return fastLook();
  }
  lookIfDue();
  frame(now(), false);
  // Paused: nothing runs until a key resumes, steps or jumps.
  while (timeline_->holding() && timeline_->watching()) waitUntil(std::nullopt, true);
  if (timeline_->rewindWanted()) throw Rewind{};
  // Each pass has its moment on a schedule of the chosen speed. The title
  // screen's polls are a quarter of a millisecond each: they run in bursts
  // between sleeps of a few milliseconds.
  constexpr auto kShortestSleep = std::chrono::milliseconds(2);
  constexpr auto kStall = std::chrono::milliseconds(50);
  const Clock::time_point at = now();
  if (!watchStarted_ || at - watchDue_ > kStall) {
    watchDue_ = at;
    watchStarted_ = true;
  }
  watchDue_ += timeline_->passDuration(pace);
  if (watchDue_ - at >= kShortestSleep) waitUntil(watchDue_, false);
  if (timeline_->rewindWanted()) throw Rewind{};
}

void PacedHost::pace(Pace pace) {
  if (timeline_ != nullptr && timeline_->watching()) return watchPace(pace);
  lastPace_ = pace;
  if (keyboard_ != nullptr && keyboard_->playbackBehind()) {
    // Catching up with a stream: no sleep, a frame now and then.
    lookIfDue();
    checkQuit(false);
    frame(now(), false);
    return;
  }
  lookIfDue();
  const Clock::time_point at = now();
  checkQuit(false);
  playRefusals();
  if (pace != Pace::SeedPoll) endSeedMode();
  switch (pace) {
    case Pace::GamePass:
    case Pace::DemoPass:
      frame(at, false);
      waitUntil(passClock_.next(at), false);
      break;
    case Pace::SeedPoll: {
      // Each poll has its moment on a fixed schedule. Ahead of the clock,
      // sleep a tick (a key ends the sleep); behind it, the polls run at
      // once. A key typed meanwhile is found by the poll whose moment
      // follows it.
      const Clock::time_point due = seed_.poll(at);
      const auto deliver = [this](const HeldKey& h) { deliverHeld(h.key, h.repeat); };
      if (!seed_.release(due, deliver) && due > at && !seed_.holding()) {
        waitUntil(due + options_.seedTick, true);
        seed_.release(due, deliver);  // a key that came before this poll's moment is its own
      } else {
        frame(at, false);
      }
      break;
    }
    case Pace::FlashFrame:
      // Every flash is shown, and held for its moment.
      waitUntil(flashClock_.next(at), false);
      frame(now(), true);
      break;
    case Pace::TallyStep:
      frame(at, false);
      waitUntil(tallyClock_.next(at), false);
      frame(now(), true);
      break;
  }
}

void PacedHost::waitAWhile(Keyboard&, std::chrono::microseconds limit) {
  waitUntil(now() + limit, true);
}

void PacedHost::setCursor(CursorShape shape) {
  if (shape == CursorShape::Hidden) {
    cursorWanted_ = ScreenCursor{};
  } else {
    cursorWanted_ = ScreenCursor{shape, screen_->row(), screen_->col()};
  }
}

void PacedHost::holdUntilKey() {
  holding_ = true;
  keyboard_ = nullptr;
  waitUntil(std::nullopt, true);
}

}  // namespace gd
