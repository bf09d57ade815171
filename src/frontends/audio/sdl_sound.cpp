#include "frontends/audio/sdl_sound.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <thread>

#include "console/sound_engine.h"

namespace gd {

namespace {

constexpr int kRequestedBlock = 512;
// The game is told of progress this far ahead of what has been rendered: at
// least three blocks, so that an entry it lays as soon as the one before ends
// is on the voice before the render head gets there.
constexpr std::chrono::milliseconds kLeadAtLeast{30};
// A device that has not asked for samples this long has stopped (unplugged, a
// sound server gone): time then goes on without it, in silence.
constexpr std::chrono::milliseconds kStall{500};
constexpr std::chrono::microseconds kShortestWait{500};
constexpr std::chrono::milliseconds kLongestWait{50};
constexpr std::chrono::milliseconds kFadeAtClose{5};

// The engine bounds what it lays ahead; the render head trails the game's
// clock by the lead, a few dozen entries at most.
static_assert(VoiceRenderer::kCapacity >= 2 * SoundEngine::kMaxOnVoice);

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

}  // namespace

std::unique_ptr<SdlSoundClock> SdlSoundClock::open(const VoiceSettings& settings, std::string& error) {
  // The program handles its own signals; SDL must not take SIGINT and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietStandardError quiet;
  std::unique_ptr<SdlSoundClock> clock(new SdlSoundClock());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  clock->subsystem_ = true;

  SDL_AudioSpec want{};
  want.freq = settings.rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kRequestedBlock;
  want.callback = &SdlSoundClock::callback;
  want.userdata = clock.get();
  SDL_AudioSpec have{};
  // Any rate will do; SDL converts format and channels where the device differs.
  clock->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (clock->device_ == 0) {
    error = SDL_GetError();
    return nullptr;
  }
  clock->rate_ = have.freq;
  clock->blockSamples_ = std::max<int>(have.samples, 1);
  VoiceSettings actual = settings;
  actual.rate = have.freq;
  clock->voice_.emplace(actual);
  auto leadSamples = std::max<uint64_t>(3ULL * clock->blockSamples_,
                                        static_cast<uint64_t>(have.freq) * kLeadAtLeast.count() / 1000);
  clock->leadSteps_ = firstStepAtOrAfter(leadSamples, have.freq);
  clock->lastCallback_ = Clock::now();
  SDL_PauseAudioDevice(clock->device_, 0);
  return clock;
}

SdlSoundClock::~SdlSoundClock() {
  if (device_ != 0) {
    // End on a short fade, not on whatever sample the last block stopped at:
    // let the callback render the fade and one block of silence after it
    // (unless the device has stopped), then close.
    uint64_t end = 0;
    {
      std::lock_guard lock(mutex_);
      uint64_t fade = static_cast<uint64_t>(rate_) * kFadeAtClose.count() / 1000;
      voice_->fadeOut(fade);
      end = voice_->position() + fade + static_cast<uint64_t>(blockSamples_);
    }
    auto giveUp = Clock::now() + kFadeAtClose + kLongestWait;
    while (Clock::now() < giveUp) {
      {
        std::lock_guard lock(mutex_);
        if (voice_->position() >= end) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SDL_CloseAudioDevice(device_);  // waits for the callback to finish
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSoundClock::callback(void* self, unsigned char* stream, int bytes) {
  auto* clock = static_cast<SdlSoundClock*>(self);
  std::span<float> out(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
  std::lock_guard lock(clock->mutex_);
  clock->voice_->render(out);
  clock->lastCallback_ = Clock::now();
  clock->lastBlock_ = out.size();
}

void SdlSoundClock::catchUpIfStalled() {
  auto idle = Clock::now() - lastCallback_;
  if (idle < kStall) return;
  auto samples = std::chrono::duration_cast<std::chrono::microseconds>(idle).count() * rate_ / 1000000;
  voice_->skip(static_cast<uint64_t>(samples));
  lastCallback_ = Clock::now();
}

// The device plays on between callbacks: the head is taken to move at the
// rate from the last callback on, never past the end of the next block (which
// the next callback renders). So the clock reads the step the sound has
// reached, not the last block's end, and a foreground wait ends on its step.
uint64_t SdlSoundClock::headLocked() {
  catchUpIfStalled();
  auto since = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - lastCallback_).count();
  auto moved = static_cast<uint64_t>(std::max<int64_t>(since, 0)) * rate_ / 1000000;
  return voice_->position() + std::min<uint64_t>(moved, lastBlock_);
}

uint64_t SdlSoundClock::nowLocked() {
  uint64_t head = headLocked();
  // The step the head is at (the last boundary at or before it).
  uint64_t step = firstStepAtOrAfter(head, rate_);
  if (boundarySample(step, rate_) > head) --step;
  return std::max(step + leadSteps_, lastNow_);
}

uint64_t SdlSoundClock::now() {
  std::lock_guard lock(mutex_);
  lastNow_ = nowLocked();
  return lastNow_;
}

uint64_t SdlSoundClock::schedule(const SoundEntry& entry, uint64_t at) {
  std::lock_guard lock(mutex_);
  // Under the lock the render head cannot pass `start` before the entry is laid.
  uint64_t start = std::max(at, nowLocked());
  voice_->add(start, entry);
  return start;
}

void SdlSoundClock::silence() {
  std::lock_guard lock(mutex_);
  voice_->clear();
}

void SdlSoundClock::waitUntil(uint64_t step) {
  Clock::duration wait;
  {
    std::lock_guard lock(mutex_);
    if (nowLocked() >= step) return;
    // The head reaches the step's sample at the rate from the last callback on.
    uint64_t target = boundarySample(step - leadSteps_, rate_);
    uint64_t position = voice_->position();
    uint64_t behind = target > position ? target - position : 1;
    wait = lastCallback_ + std::chrono::microseconds((behind * 1000000 + rate_ - 1) / rate_) - Clock::now();
  }
  auto limit = std::clamp(std::chrono::duration_cast<std::chrono::microseconds>(wait),
                          std::chrono::microseconds(kShortestWait), std::chrono::microseconds(kLongestWait));
  waiter_.sleep(limit);
}

}  // namespace gd
