// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/audio/voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <tuple>
#include <vector>

namespace gd {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr double kDcBlockerHz = 5.0;
// A small cone in a metal case: little below a few hundred hertz, a presence
// peak, and not much above 6 kHz.
constexpr double kSpeakerLowHz = 300.0;
constexpr double kSpeakerPeakHz = 2600.0;
constexpr double kSpeakerPeakDb = 4.0;
constexpr double kSpeakerHighHz = 6500.0;
// Above this the output goes through a soft knee that never reaches full
// scale. Only the top decibel of --volume, and sequences no game sound makes,
// get there.
constexpr double kKneeDb = -1.0;

double fromDb(double db) { return std::pow(10.0, db / 20.0); }

double softKnee(double y) {
  static const double knee = fromDb(kKneeDb);
  double magnitude = std::abs(y);
  if (magnitude <= knee) return y;
  double bent = knee + (1.0 - knee) * std::tanh((magnitude - knee) / (1.0 - knee));
  return std::copysign(bent, y);
}

}  // namespace

uint64_t boundarySample(uint64_t step, int rate) {
  Wide twice = static_cast<Wide>(step) * 2 * kTimerPeriodsPerStep * static_cast<Wide>(rate);
  return static_cast<uint64_t>((twice + kTimerHz) / (2 * static_cast<Wide>(kTimerHz)));
}

uint64_t firstStepAtOrAfter(uint64_t sample, int rate) {
  auto step = static_cast<uint64_t>(static_cast<Wide>(sample) * kTimerHz /
                                    (static_cast<Wide>(kTimerPeriodsPerStep) * rate));
  while (boundarySample(step, rate) < sample) ++step;
  while (step > 0 && boundarySample(step - 1, rate) >= sample) --step;
  return step;
}

// --- the band-limited step ---------------------------------------------------

namespace {

// An edge is drawn as the step response of a Kaiser-windowed sinc low-pass
// reaching 16 samples each side of it, tabulated at 64 points per sample. The
// pass band ends well below half the sample rate so that the harmonics just
// above it, which would fold back, are already cut.
constexpr int kEdgeHalf = static_cast<int>(VoiceRenderer::kAhead);
constexpr int kEdgePoints = 64;
constexpr double kEdgeCutoff = 0.40;  // of the sample rate
constexpr double kEdgeKaiserBeta = 8.0;

// The modified Bessel function I0, by its power series (converges fast for
// the window's arguments).
double besselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; term > 1e-17 * sum; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

// The step's rise from 0 to 1 over -kEdgeHalf..kEdgeHalf samples.
const std::vector<double>& edgeTable() {
  static const std::vector<double> table = [] {
    constexpr int kFine = 16;  // integration points between table points
    const int n = 2 * kEdgeHalf * kEdgePoints * kFine;
    auto impulse = [](double x) {
      double u = x / kEdgeHalf;
      double window = besselI0(kEdgeKaiserBeta * std::sqrt(std::max(0.0, 1.0 - u * u))) /
                      besselI0(kEdgeKaiserBeta);
      double y = 2.0 * kEdgeCutoff * x;
      double sinc = y == 0.0 ? 1.0 : std::sin(std::numbers::pi * y) / (std::numbers::pi * y);
      return 2.0 * kEdgeCutoff * sinc * window;
    };
    std::vector<double> out(2 * kEdgeHalf * kEdgePoints + 1);
    double sum = 0.0;
    double before = impulse(-kEdgeHalf);
    for (int i = 1; i <= n; ++i) {
      double now = impulse(-kEdgeHalf + static_cast<double>(i) / (kEdgePoints * kFine));
      sum += (before + now) / 2.0;
      before = now;
      if (i % kFine == 0) out[static_cast<std::size_t>(i / kFine)] = sum;
    }
    for (double& v : out) v /= sum;
    return out;
  }();
  return table;
}

// The step at x samples from the edge, 0 before it and 1 after it.
double edgeRise(const std::vector<double>& table, double x) {
  double pos = (x + kEdgeHalf) * kEdgePoints;
  if (pos <= 0.0) return 0.0;
  auto i = static_cast<std::size_t>(pos);
  if (i + 1 >= table.size()) return 1.0;
  double f = pos - static_cast<double>(i);
  return table[i] + f * (table[i + 1] - table[i]);
}

}  // namespace

// --- the bare square --------------------------------------------------------

double VoiceRenderer::Square::setFrequency(double hz) {
  double before = value();
  // Nothing of a tone at or above half the sample rate can be represented.
  if (hz <= 0.0 || hz >= rate_ / 2.0) {
    on_ = false;
  } else {
    if (!on_) phase_ = 0.0;  // a tone begins with its high half
    on_ = true;
    increment_ = hz / rate_;
  }
  return value() - before;
}

double VoiceRenderer::Square::advance(double& at) {
  if (!on_) return 0.0;
  double p = phase_ + increment_;
  double height = 0.0;
  if (phase_ < 0.5 && p >= 0.5) {
    height = -2.0 * amplitude_;
    at = (0.5 - phase_) / increment_;
  } else if (p >= 1.0) {
    height = 2.0 * amplitude_;
    at = (1.0 - phase_) / increment_;
    p -= 1.0;
  }
  phase_ = p;
  return height;
}

double VoiceRenderer::Biquad::run(double x) {
  double y = b0 * x + z1;
  z1 = b1 * x - a1 * y + z2;
  z2 = b2 * x - a2 * y;
  return y;
}

// --- filters ----------------------------------------------------------------

namespace {

enum class Shape { HighPass, LowPass, Peak };

// The usual second-order designs, normalised.
std::array<double, 5> design(Shape shape, double hz, double q, double gainDb, int rate) {
  hz = std::min(hz, 0.45 * rate);
  double w = 2.0 * std::numbers::pi * hz / rate;
  double c = std::cos(w);
  double alpha = std::sin(w) / (2.0 * q);
  double b0 = 0, b1 = 0, b2 = 0, a0 = 0, a1 = -2.0 * c, a2 = 0;
  switch (shape) {
    case Shape::HighPass:
      b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + alpha, a2 = 1 - alpha;
      break;
    case Shape::LowPass:
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + alpha, a2 = 1 - alpha;
      break;
    case Shape::Peak: {
      double a = std::pow(10.0, gainDb / 40.0);
      b0 = 1 + alpha * a, b1 = -2.0 * c, b2 = 1 - alpha * a, a0 = 1 + alpha / a, a2 = 1 - alpha / a;
      break;
    }
  }
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

}  // namespace

// --- the level ----------------------------------------------------------------

// The peak at the output of the loudest steady tone, from its start to its end,
// for a square of amplitude 1 through the chain `settings` chooses. The filters
// make it depend on the pitch: with the speaker filter the tones near 400 Hz
// peak highest (each edge rings in the filter), without it the lowest tones
// (the DC blocker lets an edge overshoot the last half period's sag). Found
// once per chain by playing tones across the range, 6% apart, each 60 steps
// after a short rest (so a tone also starts with what the last one left in the
// DC blocker, as in a tune).
double VoiceRenderer::loudestTonePeak(const VoiceSettings& settings) {
  static std::mutex mutex;
  static std::map<std::tuple<int, bool, bool>, double> found;
  std::lock_guard lock(mutex);
  auto key = std::make_tuple(settings.rate, settings.speakerFilter, settings.dcBlocker);
  if (auto it = found.find(key); it != found.end()) return it->second;
  constexpr double kProbe = 0.01;  // well clear of the knee
  VoiceRenderer voice(settings, kProbe);
  uint64_t step = 0;
  for (double hz = kMinToneHz; hz <= 8000; hz *= 1.06) {
    voice.add(step, SoundEntry{static_cast<int>(hz), 60});
    voice.add(step + 60, SoundEntry{0, 8});
    step += 68;
  }
  std::vector<float> block(4096);
  double peak = 0.0;
  for (uint64_t end = boundarySample(step, settings.rate); voice.position() < end;) {
    voice.render(block);
    for (float v : block) peak = std::max(peak, static_cast<double>(std::abs(v)));
  }
  return found[key] = peak / kProbe;
}

VoiceRenderer::VoiceRenderer(const VoiceSettings& settings)
    : VoiceRenderer(settings, fromDb(settings.levelDb) / loudestTonePeak(settings)) {}

VoiceRenderer::VoiceRenderer(const VoiceSettings& settings, double amplitude)
    : rate_(settings.rate),
      square_(amplitude, settings.rate),
      dcBlocker_(settings.dcBlocker),
      speakerFilter_(settings.speakerFilter),
      dcPole_(std::exp(-2.0 * std::numbers::pi * kDcBlockerHz / settings.rate)),
      ring_(kCapacity) {
  auto set = [](Biquad& f, const std::array<double, 5>& c) {
    f.b0 = c[0], f.b1 = c[1], f.b2 = c[2], f.a1 = c[3], f.a2 = c[4];
  };
  set(highPass_, design(Shape::HighPass, kSpeakerLowHz, std::numbers::sqrt2 / 2, 0, rate_));
  set(presence_, design(Shape::Peak, kSpeakerPeakHz, 1.0, kSpeakerPeakDb, rate_));
  set(lowPass_, design(Shape::LowPass, kSpeakerHighHz, std::numbers::sqrt2 / 2, 0, rate_));
}

bool VoiceRenderer::add(uint64_t startStep, const SoundEntry& entry) {
  if (count_ == kCapacity) return false;
  Laid laid{boundarySample(startStep, rate_), boundarySample(startStep + entry.steps, rate_),
            entry.frequency};
  ring_[(head_ + count_) % kCapacity] = laid;
  ++count_;
  return true;
}

void VoiceRenderer::clear() {
  count_ = 0;
  playing_ = false;
}

void VoiceRenderer::advanceEntries(uint64_t sample) {
  bool ended = false;
  auto pop = [this] {
    head_ = (head_ + 1) % kCapacity;
    --count_;
  };
  if (playing_ && ring_[head_].end <= sample) {
    pop();
    playing_ = false;
    ended = true;
  }
  while (!playing_ && count_ > 0 && ring_[head_].start <= sample) {
    if (ring_[head_].end <= sample) {  // laid wholly in the past
      pop();
      continue;
    }
    playing_ = true;
    ended = false;
    if (boundaries_ != nullptr) boundaries_->push_back(sample);
  }
  if (ended && boundaries_ != nullptr) boundaries_->push_back(sample);
  int want = playing_ ? ring_[head_].frequency : 0;
  if (want != sounding_) {
    // Back-to-back entries of one pitch run on as one wave.
    addEdge(sample, 0.0, square_.setFrequency(want == 0 ? 0.0 : soundedFrequency(want)));
    sounding_ = want;
  }
}

// The wave holds the bare square at each sample plus, around every edge, the
// difference between the band-limited step and the bare one.
void VoiceRenderer::addEdge(uint64_t sample, double at, double height) {
  if (height == 0.0) return;
  const std::vector<double>& table = edgeTable();
  const double edge = static_cast<double>(sample) + at;
  // Samples before the first have no place (the wave starts in silence).
  for (uint64_t n = std::max(sample + 1, kAhead) - kAhead; n <= sample + kAhead; ++n) {
    double x = static_cast<double>(n) - edge;
    double bare = x >= 0.0 ? 1.0 : 0.0;
    wave_[n % wave_.size()] += height * (edgeRise(table, x) - bare);
  }
}

// Makes the next sample of the wave, kAhead past the output.
void VoiceRenderer::generate() {
  const uint64_t sample = made_++;
  advanceEntries(sample);
  wave_[sample % wave_.size()] += square_.value();
  double at = 0.0;
  double height = square_.advance(at);
  addEdge(sample, at, height);
}

double VoiceRenderer::filter(double x) {
  double y = x;
  if (dcBlocker_) {
    double out = y - dcIn_ + dcPole_ * dcOut_;
    dcIn_ = y;
    dcOut_ = out;
    y = out;
  }
  if (speakerFilter_) y = lowPass_.run(presence_.run(highPass_.run(y)));
  return y;
}

void VoiceRenderer::fadeOut(uint64_t samples) {
  fadeLength_ = std::max<uint64_t>(samples, 1);
  fadeLeft_ = fadeLength_;
}

void VoiceRenderer::render(std::span<float> out) {
  for (float& sample : out) {
    while (made_ <= position_ + kAhead) generate();
    double& bare = wave_[position_ % wave_.size()];
    double y = softKnee(filter(bare));
    if (fadeLength_ != 0) {
      // Half a cosine from 1 down to 0.
      double left = static_cast<double>(fadeLeft_) / static_cast<double>(fadeLength_);
      y *= 0.5 - 0.5 * std::cos(std::numbers::pi * left);
      if (fadeLeft_ > 0) --fadeLeft_;
    }
    sample = static_cast<float>(y);
    bare = 0.0;
    ++position_;
  }
}

void VoiceRenderer::skip(uint64_t n) {
  std::array<float, 512> scratch{};
  while (n > 0) {
    std::size_t part = static_cast<std::size_t>(std::min<uint64_t>(n, scratch.size()));
    render(std::span<float>(scratch.data(), part));
    n -= part;
  }
}

Rendering renderEntries(std::span<const SoundEntry> entries, const VoiceSettings& settings) {
  VoiceRenderer voice(settings);
  Rendering out;
  voice.recordBoundaries(&out.boundaries);
  uint64_t totalSteps = 0;
  for (const SoundEntry& e : entries) totalSteps += e.steps;
  const uint64_t total = boundarySample(totalSteps, settings.rate);
  // One sample past the end, so the end of the last entry is seen; dropped below.
  out.samples.resize(static_cast<std::size_t>(total + 1));
  std::size_t next = 0;
  uint64_t nextStep = 0;
  uint64_t done = 0;
  while (done < out.samples.size()) {
    while (next < entries.size() && voice.add(nextStep, entries[next])) nextStep += entries[next++].steps;
    // Never make the wave past the start of an entry not yet laid.
    uint64_t until = out.samples.size();
    if (next < entries.size()) {
      constexpr uint64_t ahead = VoiceRenderer::kAhead;
      until = std::max(boundarySample(nextStep, settings.rate), ahead) - ahead;
    }
    until = std::clamp<uint64_t>(until, done + 1, out.samples.size());
    voice.render(std::span<float>(out.samples.data() + done, static_cast<std::size_t>(until - done)));
    done = until;
  }
  out.samples.pop_back();
  return out;
}

}  // namespace gd
