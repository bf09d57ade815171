// SPDX-License-Identifier: GPL-3.0-or-later
// Small drawing helpers for the game's routines: one character code at a
// position, the way the game writes every single cell (locate, then print).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace gd {

// Prints one character code at the print position.
inline void printCode(TextScreen& screen, uint8_t code) {
  const char c = static_cast<char>(code);
  screen.print(std::string_view(&c, 1));
}

// locate (row, col), then print one character code.
inline void printCodeAt(TextScreen& screen, int row, int col, uint8_t code) {
  screen.locate(row, col);
  printCode(screen, code);
}

// A string of n copies of one character code.
inline std::string repeatCode(int n, uint8_t code) {
  return std::string(static_cast<std::size_t>(n), static_cast<char>(code));
}

}  // namespace gd
