// SPDX-License-Identifier: GPL-3.0-or-later
// Aliasing of a steady square tone, measured from its spectrum: a sampled
// square keeps only its harmonics (odd multiples of the pitch) below half the
// sample rate; anything else is the folded image of a harmonic above it. Used
// by the voice's tests and the sound benchmark, with the other measures of
// rendered sound those tests share.
#pragma once
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <string_view>
#include <vector>

#include "console/music.h"
#include "frontends/audio/voice.h"

namespace gd::test {

// In-place radix-2 transform; the size must be a power of two.
inline void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> w(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk(1.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        std::complex<double> u = a[i + k];
        std::complex<double> v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

// The strongest component that is no harmonic of `pitch`, in dB below the
// fundamental (dBc), over a Blackman-Harris-windowed stretch of `x` whose
// length is a power of two. Components below 20 Hz (what is left of the DC
// blocker settling) are not counted.
inline double worstAliasDbc(std::span<const float> x, double pitch, int rate) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
    double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    a[i] = x[i] * w;
  }
  fft(a);
  const double binHz = static_cast<double>(rate) / static_cast<double>(n);
  // The window's main lobe spans 4 bins each side; a little more for safety.
  const double guard = 6 * binHz;
  double fundamental = 0.0;
  double worst = 0.0;
  for (std::size_t k = 1; k < n / 2; ++k) {
    double hz = static_cast<double>(k) * binHz;
    double m = std::abs(a[k]);
    double nearest = std::round(hz / pitch) * pitch;
    if (std::abs(hz - pitch) <= guard) fundamental = std::max(fundamental, m);
    if (hz < 20.0 + guard || (nearest > 0 && std::abs(hz - nearest) <= guard)) continue;
    worst = std::max(worst, m);
  }
  return 20.0 * std::log10(std::max(worst, 1e-300) / fundamental);
}

// A steady tone of `frequency` (as requested) through the voice with the
// given settings, measured over `samples` (a power of two) after the first
// 0.1 s.
inline double toneAliasDbc(int frequency, const VoiceSettings& settings, std::size_t samples) {
  const uint64_t settle = static_cast<uint64_t>(settings.rate) / 10;
  std::vector<SoundEntry> one{SoundEntry{frequency, 65535}};
  VoiceRenderer voice(settings);
  voice.add(0, one[0]);
  voice.skip(settle);
  std::vector<float> x(samples);
  voice.render(x);
  return worstAliasDbc(x, soundedFrequency(frequency), settings.rate);
}

// Frequency of the wave in [from, to) from its first and last rising zero
// crossings, each placed between samples by linear interpolation.
inline double measuredFrequency(const std::vector<float>& x, uint64_t from, uint64_t to, int rate) {
  std::vector<double> rises;
  for (uint64_t i = from + 1; i < to; ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) rises.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
  }
  if (rises.size() < 2) return 0.0;
  return (static_cast<double>(rises.size()) - 1) * rate / (rises.back() - rises.front());
}

// The sound entries a music string makes, in order.
inline std::vector<SoundEntry> tuneEntries(std::string_view music) {
  std::vector<SoundEntry> out;
  MusicState state;
  interpretMusic(music, state, [&](const SoundEntry& e, bool) { out.push_back(e); });
  return out;
}

}  // namespace gd::test
