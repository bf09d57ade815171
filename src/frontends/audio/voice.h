// SPDX-License-Identifier: GPL-3.0-or-later
// The square-wave voice as samples: sound entries laid at step positions are
// turned into a band-limited square wave, with a DC blocker and an optional
// filter that makes it sound like a small PC loudspeaker. Shared by the audio
// device and by renderEntries, the pure form the exact tests use.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/music.h"

namespace gd {

struct VoiceSettings {
  int rate = 48000;             // samples per second
  // The output level, dBFS: the peak of the loudest steady tone after the
  // filters (the filters make some pitches peak higher than others; every
  // other tone peaks at or below it). Up to -1 dBFS it is exact; above, a soft
  // knee keeps every sample short of full scale.
  double levelDb = -12.0;
  bool speakerFilter = true;    // small-loudspeaker colouring
  bool dcBlocker = true;        // off only to inspect the bare wave
};

// The sample at which step `step` falls: round(step x 2048 x rate / 1193180),
// halves up. Every boundary is placed by this from the cumulative step count,
// so entry lengths never add up rounding errors.
uint64_t boundarySample(uint64_t step, int rate);
// The first step whose boundary is at or after `sample`.
uint64_t firstStepAtOrAfter(uint64_t sample, int rate);

class VoiceRenderer {
 public:
  // Entries it can hold at once; the engine never lays more than
  // SoundEngine::kMaxOnVoice plus those within a device's look-ahead.
  static constexpr std::size_t kCapacity = 1024;

  // The wave is made this many samples ahead of the output, since each
  // band-limited edge begins that far before the moment it falls on: an entry
  // laid less than this past position() is cut at its start.
  static constexpr uint64_t kAhead = 16;

  explicit VoiceRenderer(const VoiceSettings& settings);
  // Peak of the loudest tone per unit amplitude of the square, for this chain.
  static double loudestTonePeak(const VoiceSettings& settings);

  // Samples rendered so far: the index of the next sample.
  uint64_t position() const { return position_; }
  std::size_t pending() const { return count_; }

  // Lays an entry from step `startStep` on. Entries come in order and never
  // overlap. Part of an entry already made past is cut. False when full.
  bool add(uint64_t startStep, const SoundEntry& entry);
  // Silence from the next sample made on (kAhead past the output); every
  // entry is dropped.
  void clear();
  // Fades the output to silence over the next `samples` samples, and keeps it
  // silent after, whatever is laid: the end of the stream.
  void fadeOut(uint64_t samples);
  void render(std::span<float> out);
  // Renders `n` samples into nothing (a stalled device's time going by).
  void skip(uint64_t n);

  // Where entries began, and where the voice fell silent after one, as
  // sample indices; nullptr stops the record.
  void recordBoundaries(std::vector<uint64_t>* boundaries) { boundaries_ = boundaries; }

 private:
  struct Laid {
    uint64_t start;  // sample
    uint64_t end;    // sample
    int frequency;
  };
  // The bare square, sample by sample: its level now, and where between this
  // sample and the next it changes.
  class Square {
   public:
    Square(double amplitude, int rate) : amplitude_(amplitude), rate_(rate) {}
    // 0 = silent. Returns the change of level this makes at the current sample.
    double setFrequency(double hz);
    double value() const { return on_ ? level() : 0.0; }
    // Moves on a sample. An edge on the way, at `at` (0 to 1] of the way, of
    // height returned (0 when none).
    double advance(double& at);

   private:
    double level() const { return phase_ < 0.5 ? amplitude_ : -amplitude_; }
    double amplitude_;
    int rate_;
    bool on_ = false;
    double phase_ = 0.0;
    double increment_ = 0.0;
  };
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double run(double x);
  };

  VoiceRenderer(const VoiceSettings& settings, double amplitude);
  void advanceEntries(uint64_t sample);
  void generate();
  void addEdge(uint64_t sample, double at, double height);
  double filter(double x);

  int rate_;
  Square square_;
  bool dcBlocker_;
  bool speakerFilter_;
  double dcPole_;
  double dcIn_ = 0.0, dcOut_ = 0.0;
  Biquad highPass_, presence_, lowPass_;

  // The wave from the output to kAhead past the edge being made, by index.
  static constexpr std::size_t kWaveSpan = 64;
  static_assert(kWaveSpan >= 2 * kAhead + 2);
  std::array<double, kWaveSpan> wave_{};
  uint64_t made_ = 0;              // samples of the wave made so far

  uint64_t fadeLength_ = 0;  // 0: no fade
  uint64_t fadeLeft_ = 0;

  std::vector<Laid> ring_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool playing_ = false;  // ring_[head_] is sounding
  int sounding_ = 0;      // frequency the square is set to
  uint64_t position_ = 0;
  std::vector<uint64_t>* boundaries_ = nullptr;
};

struct Rendering {
  std::vector<float> samples;
  std::vector<uint64_t> boundaries;  // each entry's first sample, then the end of the last
};

// The entries played back to back from step 0, until the last one ends.
Rendering renderEntries(std::span<const SoundEntry> entries, const VoiceSettings& settings);

}  // namespace gd
