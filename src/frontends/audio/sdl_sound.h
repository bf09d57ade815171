// The audio device: SDL's audio subsystem alone (no window needed), its pull
// callback rendering the voice and serving as the sound clock.
#pragma once
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "console/sound_clock.h"
#include "frontends/audio/voice.h"

namespace gd {

class SdlSoundClock final : public SoundClock {
 public:
  // Opens the default output device; nullptr with `error` set when there is
  // none or SDL cannot open one.
  static std::unique_ptr<SdlSoundClock> open(const VoiceSettings& settings, std::string& error);
  ~SdlSoundClock() override;
  SdlSoundClock(const SdlSoundClock&) = delete;
  SdlSoundClock& operator=(const SdlSoundClock&) = delete;

  uint64_t now() override;
  uint64_t schedule(const SoundEntry& entry, uint64_t at) override;
  void silence() override;
  void waitUntil(uint64_t step) override;
  void attach(Keyboard& keyboard, Host& host) override { waiter_.attach(keyboard, host); }

  int rate() const { return rate_; }
  uint64_t leadSteps() const { return leadSteps_; }

 private:
  using Clock = std::chrono::steady_clock;
  SdlSoundClock() = default;
  static void callback(void* self, unsigned char* stream, int bytes);
  uint64_t headLocked();
  uint64_t nowLocked();
  void catchUpIfStalled();

  // Guards voice_, lastCallback_, lastBlock_ and lastNow_; the callback holds it only to render.
  std::mutex mutex_;
  std::optional<VoiceRenderer> voice_;
  Clock::time_point lastCallback_;
  uint32_t device_ = 0;
  bool subsystem_ = false;
  int rate_ = 0;
  int blockSamples_ = 0;
  uint64_t lastBlock_ = 0;  // samples the last callback rendered
  uint64_t lastNow_ = 0;    // now() never goes back
  uint64_t leadSteps_ = 0;
  SoundWaiter waiter_;
};

}  // namespace gd
