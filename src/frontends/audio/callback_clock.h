// SPDX-License-Identifier: GPL-3.0-or-later
// The sound clock of a device that pulls samples in blocks (SDL's audio
// callback, the web page's audio node): the device's callbacks render the
// voice, and the rendered count, moved on at the rate since the last callback,
// is the clock. A device supplies only the opening and closing and calls
// render() for each block it wants.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include "console/sound_clock.h"
#include "frontends/audio/voice.h"

namespace gd {

class CallbackSoundClock : public SoundClock {
 public:
  using Clock = std::chrono::steady_clock;
  // Where the clock reads the time (the monotonic clock; a test's own).
  using TimeSource = std::function<Clock::time_point()>;

  // A device that has not asked for samples this long has stopped (unplugged,
  // a sound server gone): time then goes on without it, in silence.
  static constexpr std::chrono::milliseconds kStall{500};

  // `settings.rate` is the device's rate; `blockSamples` the size of the
  // blocks it asks for. With `running` false the device has not started yet:
  // time goes on in silence, as for a stalled device, until started().
  CallbackSoundClock(const VoiceSettings& settings, int blockSamples, bool running = true,
                     TimeSource time = Clock::now);

  // ---- The device's side ----
  // Renders the next block; the callback's moment is the clock's anchor.
  void render(std::span<float> out);
  // The device has started asking for samples (again, after stopped()).
  void started();
  // The device has stopped asking for samples on purpose (it was suspended
  // while the voice had nothing to play): time goes on in silence, as before
  // started(). An entry laid meanwhile wakes it (wakeDevice()), and until its
  // first block comes, for up to kStall, the voice waits at that entry's
  // start, so a tune after silence starts whole, on its step.
  void stopped();
  // Samples rendered since the voice last had anything to play (whole blocks).
  uint64_t quietSamples();
  // Fades the output to silence over `fade` and keeps it silent: the end of
  // the stream. Returns the sample by which the fade and one block after it
  // have been rendered.
  uint64_t fadeOut(std::chrono::milliseconds fade);
  // Samples rendered so far.
  uint64_t rendered();

  // ---- The sound engine's side ----
  uint64_t now() override;
  uint64_t schedule(const SoundEntry& entry, uint64_t at) override;
  void silence() override;
  void waitUntil(uint64_t step) override;
  void attach(Keyboard& keyboard, Host& host) override { waiter_.attach(keyboard, host); }

  int rate() const { return rate_; }
  uint64_t leadSteps() const { return leadSteps_; }
  // How long waitUntil(step) would sleep now (before its bounds).
  std::chrono::microseconds timeUntil(uint64_t step);

 protected:
  // Asks a device stopped by stopped() to start again; it calls started()
  // with its first block. Called without the lock held.
  virtual void wakeDevice() {}

 private:
  uint64_t headLocked();
  uint64_t nowLocked();
  void catchUpIfStalled();

  TimeSource time_;
  // Guards everything below; a callback holds it only to render.
  std::mutex mutex_;
  VoiceRenderer voice_;
  int rate_;
  int blockSamples_;
  bool running_;
  Clock::time_point lastCallback_;
  uint64_t lastBlock_ = 0;  // samples the last callback rendered
  uint64_t lastNow_ = 0;    // now() never goes back
  uint64_t leadSteps_ = 0;
  uint64_t quiet_ = 0;      // samples rendered since the voice last had an entry
  bool stopped_ = false;    // stopped on purpose, until started()
  // An entry laid while stopped: the voice waits at its start for the device.
  std::optional<uint64_t> holdAt_;
  Clock::time_point holdSince_{};
  SoundWaiter waiter_;
};

}  // namespace gd
