// SPDX-License-Identifier: GPL-3.0-or-later
// The PC key actions the key tests of every front end expect, by short names,
// and how a failed check prints one.
#pragma once
#include <cstdint>
#include <ostream>

#include "console/pc_keys.h"

namespace gd::pc {

inline void PrintTo(const Action& a, std::ostream* os) {
  *os << "{kind " << static_cast<int>(a.kind) << ", code " << static_cast<int>(a.key.code) << ", scan "
      << static_cast<int>(a.key.scan) << (a.repeat ? ", repeat}" : "}");
}

namespace test {
inline Action ch(uint8_t c) { return Action::press(Key::ch(c)); }
inline Action ext(uint8_t s) { return Action::press(Key::extended(s)); }
inline Action of(Action::Kind k) { return Action::of(k); }
}  // namespace test

}  // namespace gd::pc
