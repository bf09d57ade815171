// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/audio/sdl_sound.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <thread>


namespace gd {

namespace {

constexpr int kRequestedBlock = 512;
constexpr std::chrono::milliseconds kFadeAtClose{5};

// SDL's backends (ALSA above all) write their own complaints to standard error
// while they probe for a device; the program says what became of it in one
// line instead.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// SDL is started and stopped with the device.
struct AudioSubsystem {
  bool started = false;
  ~AudioSubsystem() {
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

}  // namespace

std::unique_ptr<SdlSoundClock> SdlSoundClock::open(const VoiceSettings& settings, std::string& error) {
  // The program handles its own signals; SDL must not take SIGINT and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietStandardError quiet;
  AudioSubsystem subsystem;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  subsystem.started = true;

  // The clock is made for what the device grants; the device opens paused,
  // and its callback finds the clock through a slot filled before it starts.
  auto slot = std::make_unique<SdlSoundClock*>(nullptr);
  SDL_AudioSpec want{};
  want.freq = settings.rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kRequestedBlock;
  want.callback = &SdlSoundClock::callback;
  want.userdata = slot.get();
  SDL_AudioSpec have{};
  // Any rate will do; SDL converts format and channels where the device differs.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    error = SDL_GetError();
    return nullptr;
  }
  VoiceSettings actual = settings;
  actual.rate = have.freq;
  std::unique_ptr<SdlSoundClock> clock(new SdlSoundClock(actual, std::max<int>(have.samples, 1)));
  clock->device_ = device;
  subsystem.started = false;  // the clock's now
  *slot = clock.get();
  clock->slot_ = std::move(slot);
  SDL_PauseAudioDevice(device, 0);
  return clock;
}

SdlSoundClock::~SdlSoundClock() {
  // End on a short fade, not on whatever sample the last block stopped at:
  // let the callback render the fade and one block of silence after it
  // (unless the device has stopped), then close.
  const uint64_t end = fadeOut(kFadeAtClose);
  const auto giveUp = std::chrono::steady_clock::now() + kFadeAtClose + std::chrono::milliseconds(50);
  while (std::chrono::steady_clock::now() < giveUp && rendered() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  SDL_CloseAudioDevice(device_);  // waits for the callback to finish
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSoundClock::callback(void* slot, unsigned char* stream, int bytes) {
  std::span<float> out(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
  (*static_cast<SdlSoundClock**>(slot))->render(out);
}

}  // namespace gd
