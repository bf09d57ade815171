// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/audio/callback_clock.h"

#include <algorithm>
#include <utility>

#include "console/sound_engine.h"

namespace gd {

namespace {

// The game is told of progress this far ahead of what has been rendered: at
// least three blocks, so that an entry it lays as soon as the one before ends
// is on the voice before the render head gets there.
constexpr std::chrono::milliseconds kLeadAtLeast{30};
constexpr std::chrono::microseconds kShortestWait{500};
constexpr std::chrono::milliseconds kLongestWait{50};

// The engine bounds what it lays ahead; the render head trails the game's
// clock by the lead, a few dozen entries at most.
static_assert(VoiceRenderer::kCapacity >= 2 * SoundEngine::kMaxOnVoice);

}  // namespace

CallbackSoundClock::CallbackSoundClock(const VoiceSettings& settings, int blockSamples, bool running,
                                       TimeSource time)
    : time_(std::move(time)),
      voice_(settings),
      rate_(settings.rate),
      blockSamples_(std::max(blockSamples, 1)),
      running_(running),
      lastCallback_(time_()) {
  const auto leadSamples = std::max<uint64_t>(3ULL * static_cast<uint64_t>(blockSamples_),
                                              static_cast<uint64_t>(rate_) * kLeadAtLeast.count() / 1000);
  leadSteps_ = firstStepAtOrAfter(leadSamples, rate_);
}

void CallbackSoundClock::render(std::span<float> out) {
  std::lock_guard lock(mutex_);
  // A block is quiet when nothing was laid on the voice before or after it.
  const bool hadEntries = voice_.pending() > 0;
  voice_.render(out);
  lastCallback_ = time_();
  lastBlock_ = out.size();
  quiet_ = hadEntries || voice_.pending() > 0 ? 0 : quiet_ + out.size();
}

void CallbackSoundClock::started() {
  std::lock_guard lock(mutex_);
  catchUpIfStalled();
  running_ = true;
  stopped_ = false;
  holdAt_.reset();
  lastCallback_ = time_();
}

void CallbackSoundClock::stopped() {
  std::lock_guard lock(mutex_);
  catchUpIfStalled();
  // From here on time goes on from every look, not from a stall.
  stopped_ = true;
  running_ = false;
}

uint64_t CallbackSoundClock::fadeOut(std::chrono::milliseconds fade) {
  std::lock_guard lock(mutex_);
  const uint64_t samples = static_cast<uint64_t>(rate_) * static_cast<uint64_t>(fade.count()) / 1000;
  voice_.fadeOut(samples);
  return voice_.position() + samples + static_cast<uint64_t>(blockSamples_);
}

uint64_t CallbackSoundClock::quietSamples() {
  std::lock_guard lock(mutex_);
  return quiet_;
}

uint64_t CallbackSoundClock::rendered() {
  std::lock_guard lock(mutex_);
  return voice_.position();
}

void CallbackSoundClock::catchUpIfStalled() {
  const auto idle = time_() - lastCallback_;
  // Before the device starts, time goes on from every look, not from a stall.
  if (running_ && idle < kStall) return;
  auto samples = std::chrono::duration_cast<std::chrono::microseconds>(idle).count() * rate_ / 1000000;
  if (samples <= 0) return;
  if (holdAt_ && time_() - holdSince_ < kStall) {
    // The device is waking: the voice waits at the held entry's start, and
    // the time it waits is not made up afterwards.
    const uint64_t position = voice_.position();
    if (position + static_cast<uint64_t>(samples) > *holdAt_) {
      voice_.skip(*holdAt_ > position ? *holdAt_ - position : 0);
      lastCallback_ = time_();
      return;
    }
  }
  voice_.skip(static_cast<uint64_t>(samples));
  lastCallback_ += std::chrono::microseconds(samples * 1000000 / rate_);
}

// The device plays on between callbacks: the head is taken to move at the
// rate from the last callback on, never past the end of the next block (which
// the next callback renders). So the clock reads the step the sound has
// reached, not the last block's end, and a foreground wait ends on its step.
uint64_t CallbackSoundClock::headLocked() {
  catchUpIfStalled();
  const auto since = std::chrono::duration_cast<std::chrono::microseconds>(time_() - lastCallback_).count();
  const auto moved = static_cast<uint64_t>(std::max<int64_t>(since, 0)) * static_cast<uint64_t>(rate_) / 1000000;
  return voice_.position() + std::min<uint64_t>(moved, lastBlock_);
}

uint64_t CallbackSoundClock::nowLocked() {
  const uint64_t head = headLocked();
  // The step the head is at (the last boundary at or before it).
  uint64_t step = firstStepAtOrAfter(head, rate_);
  if (boundarySample(step, rate_) > head) --step;
  return std::max(step + leadSteps_, lastNow_);
}

uint64_t CallbackSoundClock::now() {
  std::lock_guard lock(mutex_);
  lastNow_ = nowLocked();
  return lastNow_;
}

uint64_t CallbackSoundClock::schedule(const SoundEntry& entry, uint64_t at) {
  std::unique_lock lock(mutex_);
  // Under the lock the render head cannot pass `start` before the entry is laid.
  const uint64_t start = std::max(at, nowLocked());
  voice_.add(start, entry);
  // One wake for a tune; another only if the device did not come back.
  if (!stopped_ || (holdAt_ && time_() - holdSince_ < kStall)) return start;
  holdAt_ = boundarySample(start, rate_);
  holdSince_ = time_();
  lock.unlock();
  wakeDevice();
  return start;
}

void CallbackSoundClock::silence() {
  std::lock_guard lock(mutex_);
  voice_.clear();
}

std::chrono::microseconds CallbackSoundClock::timeUntil(uint64_t step) {
  std::lock_guard lock(mutex_);
  if (nowLocked() >= step) return std::chrono::microseconds::zero();
  // The head reaches the step's sample at the rate from the last callback on.
  const uint64_t target = boundarySample(step - leadSteps_, rate_);
  const uint64_t position = voice_.position();
  const uint64_t behind = target > position ? target - position : 1;
  const auto due = lastCallback_ + std::chrono::microseconds((behind * 1000000 + rate_ - 1) / rate_);
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(due - time_());
  return std::max(left, std::chrono::microseconds(1));  // not there yet: never "no wait"
}

void CallbackSoundClock::waitUntil(uint64_t step) {
  const auto wait = timeUntil(step);
  if (wait == std::chrono::microseconds::zero()) return;
  waiter_.sleep(std::clamp(wait, std::chrono::microseconds(kShortestWait), std::chrono::microseconds(kLongestWait)));
}

}  // namespace gd
