// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/web/web_sound.h"

#include <emscripten.h>

#include <span>

// The page's side (page.js): resumes its suspended audio context.
EM_JS(void, gd_page_audio_wake, (), {
  Module['glimmerPage'].wakeAudio();
});

namespace gd::web {
namespace {

WebSoundClock* currentClock = nullptr;

VoiceSettings atPageRate(VoiceSettings settings) {
  settings.rate = WebSoundClock::kRate;
  return settings;
}

}  // namespace

WebSoundClock::WebSoundClock(const VoiceSettings& settings)
    : CallbackSoundClock(atPageRate(settings), kBlock, false) {
  currentClock = this;
}

WebSoundClock::~WebSoundClock() {
  if (currentClock == this) currentClock = nullptr;
}

WebSoundClock* WebSoundClock::current() { return currentClock; }

const float* WebSoundClock::renderBlock(int samples) {
  block_.resize(static_cast<std::size_t>(samples > 0 ? samples : 0));
  render(block_);
  return block_.data();
}

void WebSoundClock::wakeDevice() { gd_page_audio_wake(); }

}  // namespace gd::web

// ---- Called by the page's audio node, while the program sleeps ----

extern "C" {

// The audio context has started: from now on its blocks are the clock.
EMSCRIPTEN_KEEPALIVE void gd_page_audio_started() {
  if (gd::web::WebSoundClock* clock = gd::web::WebSoundClock::current()) clock->started();
}

// The audio context is being suspended: time goes on without it.
EMSCRIPTEN_KEEPALIVE void gd_page_audio_stopped() {
  if (gd::web::WebSoundClock* clock = gd::web::WebSoundClock::current()) clock->stopped();
}

// 1 when the voice has been quiet long enough to suspend the audio context.
EMSCRIPTEN_KEEPALIVE int gd_page_audio_quiet() {
  gd::web::WebSoundClock* clock = gd::web::WebSoundClock::current();
  return clock != nullptr && clock->quietLongEnough() ? 1 : 0;
}

// The next block for the audio node; null when the game has no clock (yet).
EMSCRIPTEN_KEEPALIVE const float* gd_page_audio_block(int samples) {
  gd::web::WebSoundClock* clock = gd::web::WebSoundClock::current();
  return clock == nullptr ? nullptr : clock->renderBlock(samples);
}

}  // extern "C"
