// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's sound: Web Audio asks the page for blocks of samples, which
// the callback clock renders from the same voice as the native device, at
// the same exact cumulative boundaries. Browsers let sound start only after
// the player's first key or tap; until then the clock runs on in silence with
// the same timing (the clock of a device not started yet). While the voice
// has nothing to play the page suspends its audio context, and the next entry
// laid resumes it, so a quiet page does no audio work.
#pragma once
#include <vector>

#include "frontends/audio/callback_clock.h"

namespace gd::web {

class WebSoundClock final : public CallbackSoundClock {
 public:
  // The rate the page asks its audio context for, and the block its audio
  // node renders (about 21 ms).
  static constexpr int kRate = 48000;
  static constexpr int kBlock = 1024;
  // Quiet this long, the page suspends its audio context.
  static constexpr uint64_t kQuietBeforeStop = 2 * kRate;

  explicit WebSoundClock(const VoiceSettings& settings);
  ~WebSoundClock() override;
  WebSoundClock(const WebSoundClock&) = delete;
  WebSoundClock& operator=(const WebSoundClock&) = delete;

  // The page's clock while it exists, or null.
  static WebSoundClock* current();

  // The next block of `samples` samples, valid until the next call.
  const float* renderBlock(int samples);
  // True when the voice has had nothing to play for kQuietBeforeStop.
  bool quietLongEnough() { return quietSamples() >= kQuietBeforeStop; }

 private:
  void wakeDevice() override;

  std::vector<float> block_;
};

}  // namespace gd::web
