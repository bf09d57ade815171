// SPDX-License-Identifier: GPL-3.0-or-later
// The game's only source of chance: a 24-bit linear congruential generator.
#pragma once
#include <cstdint>

namespace gd {

class Random {
 public:
  // Replaces the upper 16 bits of the state with n, keeping the low 8 bits.
  void seed(int16_t n);
  // Advances the state and returns state / 2^24, in [0, 1).
  float next();

  uint32_t state() const { return state_; }
  void setState(uint32_t s) { state_ = s & 0xFFFFFFu; }

 private:
  uint32_t state_ = 5;
};

}  // namespace gd
