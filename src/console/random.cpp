// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/random.h"

namespace gd {

namespace {
constexpr uint32_t kMultiplier = 214013;   // 0x343FD
constexpr uint32_t kIncrement = 1744579;   // 0x1A9EC3
constexpr uint32_t kMask = 0xFFFFFF;       // the state is 24 bits
}  // namespace

void Random::seed(int16_t n) {
  // The low 8 bits survive a seed, so the numbers after it also depend on how
  // many draws came before. Games rely on this exact sequence.
  state_ = (state_ & 0xFFu) | (static_cast<uint32_t>(static_cast<uint16_t>(n)) << 8);
}

float Random::next() {
  state_ = (state_ * kMultiplier + kIncrement) & kMask;
  return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace gd
