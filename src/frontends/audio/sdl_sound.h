// SPDX-License-Identifier: GPL-3.0-or-later
// The audio device: SDL's audio subsystem alone (no window needed), its pull
// callback rendering the voice through the callback clock, which is the sound
// clock.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "frontends/audio/callback_clock.h"

namespace gd {

class SdlSoundClock final : public CallbackSoundClock {
 public:
  // Opens the default output device; nullptr with `error` set when there is
  // none or SDL cannot open one.
  static std::unique_ptr<SdlSoundClock> open(const VoiceSettings& settings, std::string& error);
  ~SdlSoundClock() override;
  SdlSoundClock(const SdlSoundClock&) = delete;
  SdlSoundClock& operator=(const SdlSoundClock&) = delete;

 private:
  SdlSoundClock(const VoiceSettings& settings, int blockSamples) : CallbackSoundClock(settings, blockSamples) {}
  static void callback(void* self, unsigned char* stream, int bytes);

  std::unique_ptr<SdlSoundClock*> slot_;  // the callback's way to this clock
  uint32_t device_ = 0;
};

}  // namespace gd
