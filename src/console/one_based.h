// SPDX-License-Identifier: GPL-3.0-or-later
// Arrays indexed from 1, as the game's tables are. An index out of range is a
// programming error of ours, not of the player: it ends the program as the
// console does for any bad argument.
#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "console/errors.h"

namespace gd {

template <typename T, std::size_t N>
class OneBased {
 public:
  T& operator[](int i) { return items_[check(i)]; }
  const T& operator[](int i) const { return items_[check(i)]; }
  void fill(const T& v) { items_.fill(v); }
  static constexpr int size() { return static_cast<int>(N); }
  bool operator==(const OneBased&) const = default;

 private:
  static std::size_t check(int i) {
    if (i < 1 || i > static_cast<int>(N)) illegalFunctionCall("array index " + std::to_string(i));
    return static_cast<std::size_t>(i - 1);
  }
  std::array<T, N> items_{};
};

}  // namespace gd
