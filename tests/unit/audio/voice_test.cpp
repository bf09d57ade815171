// SPDX-License-Identifier: GPL-3.0-or-later
// The voice as samples: where entry boundaries fall, the pitch that sounds,
// silence in rests and no gap between entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/music.h"
#include "frontends/audio/voice.h"
#include "support/spectrum.h"

namespace gd {
namespace {

VoiceSettings bare(int rate = 48000) {
  VoiceSettings s;
  s.rate = rate;
  s.speakerFilter = false;
  s.dcBlocker = false;
  return s;
}

using test::measuredFrequency;
using test::tuneEntries;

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
  // The square's amplitude: -12 dBFS is where the loudest tone peaks.
  const auto level =
      static_cast<float>(std::pow(10.0, -12.0 / 20.0) / VoiceRenderer::loudestTonePeak(bare()));
  // The rest: silent but for the band-limited edges either side of it, which
  // reach kAhead - 1 samples from the sample they fall on.
  const uint64_t reach = VoiceRenderer::kAhead - 1;
  EXPECT_NE(x[b[1] + reach], 0.0f);
  for (uint64_t i = b[1] + reach + 1; i < b[2] - reach; ++i) ASSERT_EQ(x[i], 0.0f) << i;
  EXPECT_NE(x[b[2] - reach], 0.0f);
  // A tone starts on its high half, at once: half way up on its first sample.
  EXPECT_NEAR(x[b[2]], level / 2, 1e-6);
  EXPECT_NEAR(x[b[2] + 1], level, 0.07 * level);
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
  // The level of the square, but for the ringing of the band-limited edges
  // (a band-limited square's edge overshoots by up to 9% of its height).
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, level);
  EXPECT_LT(peak, 1.2 * level);
}

TEST(Voice, EntryLaidInThePastIsCutAndClearSilencesAtOnce) {
  VoiceRenderer voice(bare());
  std::vector<uint64_t> boundaries;
  voice.recordBoundaries(&boundaries);
  std::vector<float> out(1000);
  voice.render(out);
  ASSERT_TRUE(voice.add(0, SoundEntry{880, 100}));  // steps 0..100: samples 0..8239
  voice.render(out);
  // The wave is made kAhead samples past the output: heard from there, not replayed.
  const auto ahead = static_cast<std::ptrdiff_t>(VoiceRenderer::kAhead);
  EXPECT_EQ(boundaries, std::vector<uint64_t>{1000 + VoiceRenderer::kAhead});
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_NE(out[ahead], 0.0f);
  voice.clear();
  voice.render(out);
  // Silent from the samples not yet made on, but for the edge down to silence.
  EXPECT_NE(out[0], 0.0f);
  EXPECT_TRUE(std::all_of(out.begin() + 2 * ahead, out.end(), [](float v) { return v == 0.0f; }));
  // An entry whose samples are all past is dropped unheard.
  ASSERT_TRUE(voice.add(10, SoundEntry{440, 10}));
  voice.render(out);
  EXPECT_EQ(voice.pending(), 0u);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST(Voice, AliasingStaysBelowMinus30DbcUpTo7Khz) {
  // The bare wave (speaker filter off) of every note up to the A of octave 6,
  // and a sweep of pitches between, at both usual device rates: no component
  // that is not a harmonic may come within 30 dB of the fundamental. The
  // worst are the pitches whose harmonics fold back just under half the rate.
  std::vector<int> pitches;
  for (int octave = 0; octave <= 6; ++octave) {
    for (int semitone = 0; semitone < 12; ++semitone) {
      if (notePitch(octave, semitone) <= 7040) pitches.push_back(notePitch(octave, semitone));
    }
  }
  for (int hz = kMinToneHz; hz <= 7000; hz += 97) pitches.push_back(hz);
  pitches.insert(pitches.end(), {4405, 4797, 5013, 6857, 7000});
  for (int rate : {48000, 44100}) {
    VoiceSettings settings;
    settings.rate = rate;
    settings.speakerFilter = false;
    for (int hz : pitches) {
      EXPECT_LT(test::toneAliasDbc(hz, settings, 8192), -30.0) << hz << " Hz at " << rate;
    }
  }
}

TEST(Voice, VolumeIsThePeakOfTheLoudestToneAndNothingClips) {
  // Steady tones across the range, each from silence to silence, then the
  // game's tunes; and pulses of short tones, which no game sound makes but
  // which push a high-pass filter hardest.
  std::vector<SoundEntry> tones;
  for (double hz = kMinToneHz; hz < 8000; hz *= 1.25) {
    tones.push_back({static_cast<int>(hz), 60});
    tones.push_back({0, 30});
  }
  for (const char* tune : {"MFO3C8F6A14F6C8F6A14F6C6C14C14MB", "MBO1L16FAO2C", "MBO3L16FAO4CO3GAF",
                           "MFL32O3GGAGGO4CO3GGAGGO4CO3GAGDGAGO4CO3GGADGAGFFECO4CO3GFFECDFECDFDFDF"}) {
    auto entries = tuneEntries(tune);
    tones.insert(tones.end(), entries.begin(), entries.end());
  }
  std::vector<SoundEntry> pulses;
  for (int i = 0; i < 400; ++i) {
    pulses.push_back({37 + (i * 7919) % 3000, static_cast<uint16_t>(1 + i % 7)});
    pulses.push_back({0, static_cast<uint16_t>(1 + i % 2)});
  }
  auto peakDb = [](const Rendering& r) {
    float peak = 0;
    for (float v : r.samples) peak = std::max(peak, std::abs(v));
    return 20 * std::log10(static_cast<double>(peak));
  };
  for (bool filter : {true, false}) {
    for (double volume : {-60.0, -30.0, -12.0, -6.0, -3.0, -1.0, -0.5, 0.0}) {
      VoiceSettings settings;
      settings.speakerFilter = filter;
      settings.levelDb = volume;
      double tonePeak = peakDb(renderEntries(tones, settings));
      // Up to -1 dBFS the level is exact (the sweep passes near, not on, the
      // loudest pitch); above it the top decibel is a soft knee that keeps
      // every sample short of full scale.
      EXPECT_LE(tonePeak, volume + 0.01) << "filter " << filter;
      EXPECT_GE(tonePeak, volume - (volume <= -1.0 ? 0.15 : 0.3)) << "filter " << filter;
      EXPECT_LT(tonePeak, 0.0) << volume << " filter " << filter;
      EXPECT_LT(peakDb(renderEntries(pulses, settings)), 0.0) << volume << " filter " << filter;
    }
  }
}

TEST(Voice, SpeakerChainStaysAtAModerateLevel) {
  // The whole default chain on the start tune: peaks under the -12 dBFS of
  // the loudest tone, no offset, and an RMS level some 8 dB under that (a
  // filtered square's peaks stand well above its body).
  Rendering r = renderEntries(tuneEntries("MFO3C8F6A14F6C8F6A14F6C6C14C14MB"), VoiceSettings{});
  double sum = 0, squares = 0, peak = 0;
  for (float v : r.samples) {
    sum += v;
    squares += static_cast<double>(v) * v;
    peak = std::max(peak, static_cast<double>(std::abs(v)));
  }
  double n = static_cast<double>(r.samples.size());
  double rmsDb = 10 * std::log10(squares / n);
  EXPECT_LE(peak, std::pow(10.0, -12.0 / 20.0));
  EXPECT_LT(std::abs(sum / n), 1e-3);
  EXPECT_GT(rmsDb, -24.0);
  EXPECT_LT(rmsDb, -16.0);
}

}  // namespace
}  // namespace gd
