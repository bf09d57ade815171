// The voice as samples: where entry boundaries fall, the pitch that sounds,
// silence in rests and no gap between entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/music.h"
#include "frontends/audio/voice.h"

namespace gd {
namespace {

VoiceSettings bare(int rate = 48000) {
  VoiceSettings s;
  s.rate = rate;
  s.speakerFilter = false;
  s.dcBlocker = false;
  return s;
}

// Frequency of the wave in [from, to) from its first and last rising zero
// crossings, each placed between samples by linear interpolation.
double measuredFrequency(const std::vector<float>& x, uint64_t from, uint64_t to, int rate) {
  std::vector<double> rises;
  for (uint64_t i = from + 1; i < to; ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) rises.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
  }
  if (rises.size() < 2) return 0.0;
  return (static_cast<double>(rises.size()) - 1) * rate / (rises.back() - rises.front());
}

std::vector<SoundEntry> tuneEntries(std::string_view music) {
  std::vector<SoundEntry> out;
  MusicState state;
  interpretMusic(music, state, [&](const SoundEntry& e, bool) { out.push_back(e); });
  return out;
}

TEST(Voice, BoundariesFollowTheCumulativeStepCount) {
  struct Case {
    uint64_t step;
    int rate;
    uint64_t sample;
  };
  for (Case c : {Case{0, 48000, 0}, Case{1, 48000, 82}, Case{2, 48000, 165}, Case{3, 48000, 247},
                 Case{291, 48000, 23975}, Case{1581, 48000, 130256}, Case{1581, 44100, 119673},
                 Case{65535000, 48000, 5399313297}}) {
    EXPECT_EQ(boundarySample(c.step, c.rate), c.sample) << c.step << " at " << c.rate;
  }
  // A thousand 1-step entries end where 1000 steps end, not at 1000 x 82.
  std::vector<SoundEntry> ticks(1000, SoundEntry{880, 1});
  EXPECT_EQ(renderEntries(ticks, bare()).boundaries.back(), 82388u);
}

TEST(Voice, FirstStepAtOrAfterInvertsBoundaries) {
  for (int rate : {8000, 44100, 48000, 96000}) {
    for (uint64_t sample = 0; sample < 50000; sample += 7) {
      uint64_t step = firstStepAtOrAfter(sample, rate);
      ASSERT_GE(boundarySample(step, rate), sample);
      if (step > 0) {
        ASSERT_LT(boundarySample(step - 1, rate), sample);
      }
    }
  }
}

TEST(Voice, StartTuneBoundariesAreExactToTheSample) {
  auto entries = tuneEntries("MFO3C8F6A14F6C8F6A14F6C6C14C14MB");
  Rendering r = renderEntries(entries, bare());
  ASSERT_EQ(r.boundaries.size(), entries.size() + 1);
  EXPECT_EQ(r.boundaries[0], 0u);
  EXPECT_EQ(r.boundaries[1], 10381u);  // after C's 126 sounding steps
  EXPECT_EQ(r.boundaries[2], 11864u);  // and its 18 silent ones
  EXPECT_EQ(r.boundaries.back(), 130256u);
  EXPECT_EQ(r.samples.size(), 130256u);
  uint64_t steps = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ASSERT_EQ(r.boundaries[i], boundarySample(steps, 48000)) << i;
    steps += entries[i].steps;
  }
}

TEST(Voice, SoundsTheTimerDividedPitch) {
  struct Case {
    int requested;
    int rate;
    double sounded;
  };
  for (Case c : {Case{880, 48000, 880.576}, Case{440, 48000, 440.125}, Case{1047, 44100, 1047.568},
                 Case{196, 48000, 196.021}, Case{38, 48000, 38.001}, Case{5000, 48000, 5013.361}}) {
    std::vector<SoundEntry> one{SoundEntry{c.requested, 1200}};  // about 2 s
    Rendering r = renderEntries(one, bare(c.rate));
    EXPECT_NEAR(measuredFrequency(r.samples, 0, r.samples.size(), c.rate), c.sounded, 0.01) << c.requested;
  }
}

TEST(Voice, RestsAreSilentAndEntriesRunOnWithoutAGap) {
  std::vector<SoundEntry> entries{{880, 100}, {0, 50}, {880, 100}, {440, 100}, {440, 100}};
  Rendering r = renderEntries(entries, bare());
  const auto& x = r.samples;
  const auto& b = r.boundaries;
  const float level = static_cast<float>(std::pow(10.0, -12.0 / 20.0));
  // The rest: the first sample takes half the step down, then nothing.
  EXPECT_NE(x[b[1]], 0.0f);
  for (uint64_t i = b[1] + 1; i < b[2]; ++i) ASSERT_EQ(x[i], 0.0f) << i;
  // A tone starts on its high half, at once.
  EXPECT_FLOAT_EQ(x[b[2]], level / 2);
  EXPECT_FLOAT_EQ(x[b[2] + 1], level);
  // From the rest's end on, the wave never holds still longer than half a
  // period of the lower pitch: no gap at the change of pitch or between the
  // two equal entries.
  uint64_t run = 0;
  uint64_t longest = 0;
  for (uint64_t i = b[2] + 1; i < x.size(); ++i) {
    run = (x[i] == x[i - 1]) ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 48000 / 440 / 2 + 1);
  EXPECT_NEAR(measuredFrequency(x, b[0], b[1], 48000), 880.576, 0.5);
  EXPECT_NEAR(measuredFrequency(x, b[3], b[5], 48000), 440.125, 0.2);
  // Never louder than the set level.
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::abs(v));
  EXPECT_NEAR(peak, level, 1e-6);
}

TEST(Voice, EntryLaidInThePastIsCutAndClearSilencesAtOnce) {
  VoiceRenderer voice(bare());
  std::vector<uint64_t> boundaries;
  voice.recordBoundaries(&boundaries);
  std::vector<float> out(1000);
  voice.render(out);
  ASSERT_TRUE(voice.add(0, SoundEntry{880, 100}));  // steps 0..100: samples 0..8239
  voice.render(out);
  EXPECT_EQ(boundaries, std::vector<uint64_t>{1000});  // heard from now, not replayed
  EXPECT_NE(out[0], 0.0f);
  voice.clear();
  voice.render(out);
  EXPECT_NE(out[0], 0.0f);  // half the step
  EXPECT_TRUE(std::all_of(out.begin() + 1, out.end(), [](float v) { return v == 0.0f; }));
  // An entry whose samples are all past is dropped unheard.
  ASSERT_TRUE(voice.add(10, SoundEntry{440, 10}));
  voice.render(out);
  EXPECT_EQ(voice.pending(), 0u);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST(Voice, SpeakerChainStaysAtAModerateLevel) {
  // The whole default chain on the start tune: no clipping, no offset, and an
  // RMS level near -12 dBFS less the rests and the filter's cut.
  Rendering r = renderEntries(tuneEntries("MFO3C8F6A14F6C8F6A14F6C6C14C14MB"), VoiceSettings{});
  double sum = 0, squares = 0, peak = 0;
  for (float v : r.samples) {
    sum += v;
    squares += static_cast<double>(v) * v;
    peak = std::max(peak, static_cast<double>(std::abs(v)));
  }
  double n = static_cast<double>(r.samples.size());
  double rmsDb = 10 * std::log10(squares / n);
  EXPECT_LT(peak, 0.6);
  EXPECT_LT(std::abs(sum / n), 1e-3);
  EXPECT_GT(rmsDb, -18.0);
  EXPECT_LT(rmsDb, -9.0);
}

}  // namespace
}  // namespace gd
