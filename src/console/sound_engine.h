// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker proper: tones and music strings queued on one square-wave voice,
// in foreground mode (a request holds the game until the sound before it has
// ended) or background mode (queued while the game runs on), on a SoundClock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <span>
#include <string_view>

#include "console/music.h"
#include "console/sound_clock.h"
#include "console/speaker.h"

namespace gd {

class SoundEngine final : public Speaker {
 public:
  // Entries the queue holds besides the one playing.
  static constexpr std::size_t kQueueLimit = 256;
  // Entries of one foreground run handed to the voice before they are due, so
  // that a device rendering ahead in blocks never runs dry between them.
  static constexpr std::size_t kLookAhead = 64;
  // The most entries a clock's voice ever holds at once.
  static constexpr std::size_t kMaxOnVoice = kQueueLimit + 1 + kLookAhead;

  explicit SoundEngine(std::unique_ptr<SoundClock> clock);

  // Both follow the mode, which only "MF" and "MB" in a music string change:
  // after the wipe tunes (which end in foreground) every tone holds the game
  // until the next string with "MB". The game's pacing relies on it.
  void tone(int16_t frequency, float ticks) override;
  void play(std::string_view music) override;
  void stopAll() override;
  // Silent, with the music state of a new engine; the clock stays.
  void restart();

  // The keyboard whose Ctrl+Break ends a wait for room, and the host that keeps
  // input alive while the engine waits.
  void attach(Keyboard& keyboard, Host& host);
  // Every entry queued from now on is written to `log`, one line each:
  // "<hertz> <steps>" or "rest <steps>".
  void setLog(std::ostream* log) { log_ = log; }

  const MusicState& music() const { return music_; }
  SoundClock& clock() { return *clock_; }
  // Entries waiting behind the one playing.
  std::size_t queued();

 private:
  struct Item {
    SoundEntry entry;
    bool foreground;
  };
  struct Laid {
    uint64_t start;
    uint64_t end;
  };

  void queueItems(std::span<const Item> items);
  void queueBackground(const SoundEntry& entry);
  void queueForeground(std::span<const Item> run);
  uint64_t lay(const SoundEntry& entry);
  void prune(uint64_t now);
  void writeLog(const SoundEntry& entry);

  std::unique_ptr<SoundClock> clock_;
  MusicState music_;
  std::deque<Laid> laid_;  // entries on the voice not yet ended, in order
  uint64_t lastEnd_ = 0;
  uint64_t silences_ = 0;  // counts stopAll, so a wait can tell its entries were dropped
  Keyboard* keyboard_ = nullptr;
  std::ostream* log_ = nullptr;
};

}  // namespace gd
