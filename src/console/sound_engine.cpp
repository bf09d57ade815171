// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/sound_engine.h"

#include <cmath>
#include <vector>

#include "console/errors.h"
#include "console/keyboard.h"

namespace gd {

SoundEngine::SoundEngine(std::unique_ptr<SoundClock> clock) : clock_(std::move(clock)) {}

void SoundEngine::attach(Keyboard& keyboard, Host& host) {
  keyboard_ = &keyboard;
  clock_->attach(keyboard, host);
}

void SoundEngine::tone(int16_t frequency, float ticks) {
  if (frequency < kMinToneHz) illegalFunctionCall("tone");
  if (!(ticks >= 0.0f && ticks < 65536.0f)) illegalFunctionCall("tone");
  // Exact: a float times 32 is exact in double; halves round up.
  double steps = std::floor(static_cast<double>(ticks) * kStepsPerTick + 0.5);
  if (steps == 0.0) {
    stopAll();
    return;
  }
  if (steps > kMaxEntrySteps) steps = kMaxEntrySteps;
  Item item{SoundEntry{frequency, static_cast<uint16_t>(steps)}, music_.foreground};
  queueItems(std::span<const Item>(&item, 1));
}

void SoundEngine::play(std::string_view music) {
  std::vector<Item> items;
  auto collect = [&items](const SoundEntry& e, bool foreground) { items.push_back({e, foreground}); };
  try {
    interpretMusic(music, music_, collect);
  } catch (const FatalError&) {
    // Read left to right: what came before the error is heard before it ends the run.
    queueItems(items);
    throw;
  }
  queueItems(items);
}

void SoundEngine::stopAll() {
  clock_->silence();
  laid_.clear();
  lastEnd_ = 0;
  ++silences_;
}

void SoundEngine::restart() {
  stopAll();
  music_ = MusicState{};
}

std::size_t SoundEngine::queued() {
  uint64_t now = clock_->now();
  prune(now);
  if (laid_.empty()) return 0;
  // Only the first entry can have begun; every later one starts after it ends.
  return laid_.size() - (laid_.front().start <= now ? 1 : 0);
}

void SoundEngine::queueItems(std::span<const Item> items) {
  std::size_t i = 0;
  while (i < items.size()) {
    if (!items[i].foreground) {
      queueBackground(items[i].entry);
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < items.size() && items[end].foreground) ++end;
    queueForeground(items.subspan(i, end - i));
    i = end;
  }
}

void SoundEngine::queueBackground(const SoundEntry& entry) {
  if (queued() >= kQueueLimit) {
    for (;;) {
      if (keyboard_ != nullptr && keyboard_->takeBreak()) throw BreakEnd{};
      if (queued() < kQueueLimit) break;
      // Room comes when the first waiting entry begins.
      uint64_t now = clock_->now();
      const Laid& first = laid_.front().start <= now ? laid_[1] : laid_.front();
      clock_->waitUntil(first.start);
    }
  }
  writeLog(entry);
  lay(entry);
}

// Each entry of a foreground run waits for the one before it to end, and the
// run returns once its last entry has begun. The entries are laid on the voice
// up to kLookAhead ahead of that, which the game cannot tell apart from laying
// each as the one before it ends, except that the device never runs dry.
void SoundEngine::queueForeground(std::span<const Item> run) {
  std::vector<uint64_t> starts(run.size());
  std::size_t laid = 0;     // entries laid on the voice
  std::size_t waiting = 0;  // the first entry not yet begun
  std::size_t logged = 0;
  for (;;) {
    while (laid < run.size() && laid - waiting < kLookAhead) {
      if (laid == logged) {
        writeLog(run[laid].entry);
        ++logged;
      }
      starts[laid] = lay(run[laid].entry);
      ++laid;
    }
    uint64_t now = clock_->now();
    while (waiting < laid && starts[waiting] <= now) ++waiting;
    if (waiting == run.size()) return;
    uint64_t silences = silences_;
    clock_->waitUntil(starts[waiting]);
    if (silences_ != silences) {
      // Ctrl+Break emptied the queue: the entry waited for now starts at once
      // and the rest of the run follows it.
      laid = waiting;
    }
  }
}

uint64_t SoundEngine::lay(const SoundEntry& entry) {
  uint64_t start = clock_->schedule(entry, lastEnd_);
  lastEnd_ = start + entry.steps;
  laid_.push_back(Laid{start, lastEnd_});
  return start;
}

void SoundEngine::prune(uint64_t now) {
  while (!laid_.empty() && laid_.front().end <= now) laid_.pop_front();
}

void SoundEngine::writeLog(const SoundEntry& entry) {
  if (log_ == nullptr) return;
  if (entry.silent()) {
    *log_ << "rest " << entry.steps << '\n';
  } else {
    *log_ << entry.frequency << ' ' << entry.steps << '\n';
  }
}

}  // namespace gd
