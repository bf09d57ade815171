// SPDX-License-Identifier: GPL-3.0-or-later
// The audio device under SDL's disk driver, which writes what the callback
// renders to a file: the engine's entries must land there exact to the
// sample. And the clocks a run falls back to when there is no device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "console/sound_clock.h"
#include "console/sound_engine.h"
#include "frontends/audio/sdl_sound.h"
#include "support/spectrum.h"
#include "support/test_console.h"

namespace gd {
namespace {

// Sets SDL's audio variables for one test and puts them back after.
// The disk driver waits `delayMs` between blocks: 0 is as fast as the callback
// can go, 10 about real time for 512 samples at 48 kHz.
struct AudioDriver {
  explicit AudioDriver(const char* name, const char* delayMs = "0") {
    setenv("SDL_AUDIODRIVER", name, 1);
    setenv("SDL_DISKAUDIOFILE", (dir.path / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", delayMs, 1);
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

// Notes where the engine laid each entry on the device's voice.
class LayingRecorder final : public SoundClock {
 public:
  explicit LayingRecorder(std::unique_ptr<SoundClock> inner) : inner_(std::move(inner)) {}
  uint64_t now() override { return inner_->now(); }
  uint64_t schedule(const SoundEntry& entry, uint64_t at) override {
    uint64_t start = inner_->schedule(entry, at);
    laid.push_back({start, entry.steps});
    return start;
  }
  void silence() override { inner_->silence(); }
  void waitUntil(uint64_t step) override { inner_->waitUntil(step); }
  std::vector<std::pair<uint64_t, uint64_t>> laid;  // start step, steps

 private:
  std::unique_ptr<SoundClock> inner_;
};

TEST(Device, DiskDriverGetsTheStartTuneExactToTheSample) {
  AudioDriver driver("disk");
  VoiceSettings bare;
  bare.speakerFilter = false;
  bare.dcBlocker = false;
  std::string error;
  auto device = SdlSoundClock::open(bare, error);
  ASSERT_NE(device, nullptr) << error;
  const int rate = device->rate();
  auto owned = std::make_unique<LayingRecorder>(std::move(device));
  LayingRecorder* recorder = owned.get();
  const char* tune = "MFO3C8F6A14F6C8F6A14F6C6C14C14MB";
  const std::vector<SoundEntry> entries = test::tuneEntries(tune);
  std::vector<std::pair<uint64_t, uint64_t>> laid;
  {
    SoundEngine engine(std::move(owned));
    engine.play(tune);
    // Let the last entry end, then close the device.
    laid = recorder->laid;
    ASSERT_EQ(laid.size(), entries.size());
    uint64_t end = laid.back().first + laid.back().second;
    while (recorder->now() < end) recorder->waitUntil(end);
  }
  std::vector<float> x = driver.samples();
  // The file also holds what SDL wrote while the device was still paused, so
  // its first sample is not the clock's: the first note's onset ties the two.
  // A band-limited edge starts kAhead - 1 samples before the sample it falls
  // on, so every note out of silence is heard from that far before its start.
  constexpr uint64_t kAhead = VoiceRenderer::kAhead;
  uint64_t first = 0;
  while (first < x.size() && x[first] == 0.0f) ++first;
  ASSERT_LT(first, x.size());
  first += kAhead - 1;
  const uint64_t origin = first - boundarySample(laid.front().first, rate);  // file index of sample 0
  // Every note must be heard from the sample its laid step falls on.
  std::vector<uint64_t> heard;
  for (uint64_t i = first - (kAhead - 1); i < x.size(); ++i) {
    if (x[i] != 0.0f && x[i - 1] == 0.0f && x[i - 2] == 0.0f) heard.push_back(i + (kAhead - 1));
  }
  std::vector<uint64_t> laidOnsets;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (!entries[k].silent()) laidOnsets.push_back(origin + boundarySample(laid[k].first, rate));
  }
  ASSERT_EQ(heard, laidOnsets);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const SoundEntry& e = entries[k];
    const uint64_t step = laid[k].first;
    ASSERT_EQ(laid[k].second, e.steps);
    uint64_t from = origin + boundarySample(step, rate);
    uint64_t to = origin + boundarySample(step + e.steps, rate);
    ASSERT_LE(to, x.size());
    if (e.silent()) {
      // Silent but for the edges of the notes either side.
      for (uint64_t i = from + kAhead; i <= to - kAhead; ++i) {
        ASSERT_EQ(x[i], 0.0f) << "rest at step " << step;
      }
    } else {
      EXPECT_NE(x[from], 0.0f) << step;
      // An edge falling right on a sample gives one 0 there; two in a row is a gap.
      for (uint64_t i = from + 1; i < to; ++i) {
        ASSERT_FALSE(x[i] == 0.0f && x[i - 1] == 0.0f) << "gap in a note at step " << step;
      }
      EXPECT_NEAR(test::measuredFrequency(x, from, to, rate), soundedFrequency(e.frequency), 1.0) << e.frequency;
    }
  }
}

TEST(Device, BackToBackForegroundTunesFollowOneAnother) {
  // At real time the device renders a block (about six steps) per callback.
  // Each tune ends on a 4-step rest and the game is released when that rest
  // begins. The entries of a tune lie back to back, and a tune never starts
  // before the one before has ended. When the next one starts depends on how
  // soon the machine wakes the game: the wait's exact step is pinned against
  // a fake device in CallbackClock.AWaitSleepsUntilTheHeadReachesTheStep.
  AudioDriver driver("disk", "10");
  std::string error;
  auto device = SdlSoundClock::open(VoiceSettings{}, error);
  ASSERT_NE(device, nullptr) << error;
  auto owned = std::make_unique<LayingRecorder>(std::move(device));
  LayingRecorder* recorder = owned.get();
  SoundEngine engine(std::move(owned));
  constexpr int kTunes = 16;
  for (int i = 0; i < kTunes; ++i) engine.play("MFL32O3CE");  // C 31, rest 4, E 31, rest 4
  const auto& laid = recorder->laid;
  ASSERT_EQ(laid.size(), 4u * kTunes);
  for (std::size_t i = 1; i < laid.size(); ++i) {
    if (i % 4 != 0) {
      EXPECT_EQ(laid[i].first, laid[i - 1].first + laid[i - 1].second) << "entry " << i;
    }
  }
  for (std::size_t i = 4; i < laid.size(); i += 4) {
    EXPECT_GE(laid[i].first, laid[i - 1].first + laid[i - 1].second) << "tune " << i / 4;
  }
}

TEST(Device, ClosingWhileAToneSoundsEndsOnAShortFade) {
  AudioDriver driver("disk");
  const auto level = static_cast<float>(std::pow(10.0, -12.0 / 20.0));  // the loudest tone's peak
  {
    std::string error;
    auto device = SdlSoundClock::open(VoiceSettings{}, error);
    ASSERT_NE(device, nullptr) << error;
    SoundEngine engine(std::move(device));
    engine.tone(880, 2000);  // nearly two minutes: still sounding at the close
    // Close once the device has played a fifth of a second of the tone,
    // however long a loaded machine takes to get there (the device may write
    // silence first, before the tone's step comes).
    std::ifstream in;
    std::size_t read = 0;
    std::optional<std::size_t> toneStart;
    for (int i = 0; i < 10000; ++i) {
      // The device makes its file when it starts, maybe after this loop does.
      if (!in.is_open()) in.open(driver.dir.path / "out.raw", std::ios::binary);
      in.clear();
      float sample = 0;
      while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
        if (!toneStart && sample != 0.0f) toneStart = read;
        ++read;
      }
      // A sample only partly written yet is read again whole next time.
      const std::streamsize partial = in.gcount();
      in.clear();
      if (partial > 0) in.seekg(-partial, std::ios::cur);
      if (toneStart && read - *toneStart >= 48000u / 5) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::vector<float> x = driver.samples();
  std::size_t last = x.size();
  while (last > 0 && x[last - 1] == 0.0f) --last;
  ASSERT_GT(last, 48000u / 10) << "the tone was not heard";
  EXPECT_LT(last, x.size()) << "the stream ends on sound, not silence";
  // The loudness just before the end, per millisecond: it falls to nothing
  // over a few milliseconds, from the tone's full level.
  auto peakOver = [&](std::size_t from, std::size_t to) {
    float peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(x[i]));
    return peak;
  };
  constexpr std::size_t kMs = 48;
  EXPECT_GT(peakOver(last - 10 * kMs, last - 6 * kMs), 0.8f * level);
  EXPECT_LT(peakOver(last - kMs, last), 0.15f * level);
}

TEST(Device, NoDeviceIsAnErrorNotACrash) {
  AudioDriver driver("no-such-driver");
  std::string error;
  EXPECT_EQ(SdlSoundClock::open(VoiceSettings{}, error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(Device, SilentClockKeepsTheSameTiming) {
  // Timed from before the clock starts: step 0 is the clock's own start.
  auto start = std::chrono::steady_clock::now();
  auto owned = std::make_unique<MonotonicSoundClock>();
  SoundClock* clock = owned.get();
  SoundEngine engine(std::move(owned));
  engine.tone(880, 1);
  engine.tone(880, 1);  // returns when the first tick-long tone has ended
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::microseconds(32 * 2048 * 1000000LL / 1193180));
  EXPECT_GE(clock->now(), 32u);
}

}  // namespace
}  // namespace gd
