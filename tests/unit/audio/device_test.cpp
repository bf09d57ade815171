// The audio device under SDL's disk driver, which writes what the callback
// renders to a file: the engine's entries must land there exact to the
// sample. And the clocks a run falls back to when there is no device.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "console/sound_clock.h"
#include "console/sound_engine.h"
#include "frontends/audio/sdl_sound.h"
#include "support/test_console.h"

namespace gd {
namespace {

// Sets SDL's audio variables for one test and puts them back after.
struct AudioDriver {
  explicit AudioDriver(const char* name) {
    setenv("SDL_AUDIODRIVER", name, 1);
    setenv("SDL_DISKAUDIOFILE", (dir.path / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as the callback can go
  }
  ~AudioDriver() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
  }
  std::vector<float> samples() const {
    std::ifstream in(dir.path / "out.raw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
  }
  test::TempDir dir;
};

double risingEdgesPerSecond(const std::vector<float>& x, uint64_t from, uint64_t to, int rate) {
  std::vector<double> rises;
  for (uint64_t i = from + 1; i < to; ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) rises.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
  }
  if (rises.size() < 2) return 0.0;
  return (static_cast<double>(rises.size()) - 1) * rate / (rises.back() - rises.front());
}

TEST(Device, DiskDriverGetsTheStartTuneExactToTheSample) {
  AudioDriver driver("disk");
  VoiceSettings bare;
  bare.speakerFilter = false;
  bare.dcBlocker = false;
  std::string error;
  auto device = SdlSoundClock::open(bare, error);
  ASSERT_NE(device, nullptr) << error;
  const int rate = device->rate();
  SdlSoundClock* clock = device.get();
  std::vector<SoundEntry> entries;
  {
    SoundEngine engine(std::move(device));
    MusicState state;
    const char* tune = "MFO3C8F6A14F6C8F6A14F6C6C14C14MB";
    interpretMusic(tune, state, [&](const SoundEntry& e, bool) { entries.push_back(e); });
    engine.play(tune);
    // Let the last entry end, then close the device.
    uint64_t end = clock->now() + entries.back().steps;
    while (clock->now() < end) clock->waitUntil(end);
  }
  std::vector<float> x = driver.samples();
  // The file also holds what SDL wrote while the device was still paused, so
  // its first sample is not the clock's. Find the step the tune was laid at
  // from the whole pattern of its boundaries, which must match to the sample.
  uint64_t first = 0;
  while (first < x.size() && x[first] == 0.0f) ++first;
  ASSERT_LT(first, x.size());
  std::vector<uint64_t> onsets;  // where each note's sound begins, relative to the first
  for (uint64_t i = first; i < x.size(); ++i) {
    if (x[i] != 0.0f && x[i - 1] == 0.0f && (i == first || x[i - 2] == 0.0f)) onsets.push_back(i - first);
  }
  ASSERT_GE(onsets.size(), 11u);
  std::optional<uint64_t> laidAt;
  for (uint64_t s0 = 0; s0 < 20000 && !laidAt; ++s0) {
    uint64_t steps = 0;
    std::size_t note = 0;
    bool all = true;
    for (const SoundEntry& e : entries) {
      if (!e.silent()) {
        all = all && boundarySample(s0 + steps, rate) - boundarySample(s0, rate) == onsets[note++];
      }
      steps += e.steps;
    }
    if (all) laidAt = s0;
  }
  ASSERT_TRUE(laidAt.has_value()) << "no step puts every note where it was heard";
  uint64_t step = *laidAt;
  const uint64_t origin = first - boundarySample(step, rate);  // file index of the clock's sample 0
  for (const SoundEntry& e : entries) {
    uint64_t from = origin + boundarySample(step, rate);
    uint64_t to = origin + boundarySample(step + e.steps, rate);
    ASSERT_LE(to, x.size());
    if (e.silent()) {
      // Its first sample carries half the step down from the note.
      for (uint64_t i = from + 1; i < to; ++i) ASSERT_EQ(x[i], 0.0f) << "rest at step " << step;
    } else {
      EXPECT_NE(x[from], 0.0f) << step;
      // An edge falling right on a sample gives one 0 there; two in a row is a gap.
      for (uint64_t i = from + 1; i < to; ++i) {
        ASSERT_FALSE(x[i] == 0.0f && x[i - 1] == 0.0f) << "gap in a note at step " << step;
      }
      EXPECT_NEAR(risingEdgesPerSecond(x, from, to, rate), soundedFrequency(e.frequency), 1.0) << e.frequency;
    }
    step += e.steps;
  }
}

TEST(Device, NoDeviceIsAnErrorNotACrash) {
  AudioDriver driver("no-such-driver");
  std::string error;
  EXPECT_EQ(SdlSoundClock::open(VoiceSettings{}, error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(Device, SilentClockKeepsTheSameTiming) {
  auto owned = std::make_unique<MonotonicSoundClock>();
  SoundClock* clock = owned.get();
  SoundEngine engine(std::move(owned));
  auto start = std::chrono::steady_clock::now();
  engine.tone(880, 1);
  engine.tone(880, 1);  // returns when the first tick-long tone has ended
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::microseconds(32 * 2048 * 1000000LL / 1193180));
  EXPECT_GE(clock->now(), 32u);
}

}  // namespace
}  // namespace gd
