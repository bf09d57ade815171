// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for building and reading HISCORE.DAT byte for byte.
#pragma once
#include <string>
#include <vector>

#include "support/test_console.h"

namespace gd::test {

// Four stored-real bytes, given as exponent-last hex, e.g. bytes(0,0,0x20,0x84).
inline std::string bytes(int b0, int b1, int b2, int b3) {
  return {static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3)};
}

// One 29-byte record: the name filled with spaces to 25 bytes, then the score bytes.
inline std::string record(std::string name, const std::string& score) {
  name.resize(25, ' ');
  return name + score;
}

// A record the file never held: 25 zero bytes and a zero score.
inline std::string zeroRecord() { return std::string(29, '\0'); }

}  // namespace gd::test
