// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers for the game's unit tests: a game on the in-memory console,
// a way to choose what the random generator yields next, and passes of the
// main loop with no key pressed.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "console/cp437.h"
#include "game/game_loop.h"
#include "game/setup.h"
#include "support/test_console.h"

namespace gd::test {

// The generator's state that makes the next draw land on `after`.
inline uint32_t stateBefore(uint32_t after) {
  constexpr uint32_t kMultiplier = 214013;
  constexpr uint32_t kIncrement = 1744579;
  uint32_t inverse = kMultiplier;  // Newton's iteration for the inverse mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - kMultiplier * inverse;
  return ((after - kIncrement) * inverse) & 0xFFFFFFu;
}

// The smallest state/2^24 that is >= roll: the draw closest to `roll` from above.
inline uint32_t drawAtLeast(float roll) {
  return static_cast<uint32_t>(std::ceil(static_cast<double>(roll) * 16777216.0));
}

class GameTest : public ::testing::Test {
 protected:
  GameTest() : g(t.game), s(t.game.state), screen(t.screen) { initGameState(g); }

  // The next draw returns exactly draw / 2^24.
  void nextDrawIs(uint32_t draw) { t.random.setState(stateBefore(draw)); }
  // The draw after the next one returns exactly draw / 2^24.
  void secondDrawIs(uint32_t draw) { t.random.setState(stateBefore(stateBefore(draw))); }
  void thirdDrawIs(uint32_t draw) {
    t.random.setState(stateBefore(stateBefore(stateBefore(draw))));
  }

  // Passes of the main loop in which no key is found.
  void idlePasses(int n) {
    for (int i = 0; i < n; ++i) {
      t.host.keys.push_back(ScriptedHost::idle());
      mainLoopPass(g);
    }
  }
  // One pass that polls this key.
  void passWithKey(Key k) {
    t.host.keys.push_back(k);
    mainLoopPass(g);
  }

  int at(int row, int col) const { return screen.cellChar(row, col); }
  uint8_t attr(int row, int col) const { return screen.cell(row, col).attr; }
  // Columns from..to of a row as character codes.
  std::string span(int row, int from, int to) const {
    std::string out;
    for (int c = from; c <= to; ++c) out.push_back(static_cast<char>(at(row, c)));
    return out;
  }
  // Columns from..to of a row as the player sees them: each cell's glyph, in UTF-8.
  std::string glyphs(int row, int from, int to) const {
    std::string out;
    for (int c = from; c <= to; ++c) out += cp437::toUtf8(static_cast<uint8_t>(at(row, c)));
    return out;
  }
  static std::string codes(int n, uint8_t code) { return std::string(static_cast<size_t>(n), static_cast<char>(code)); }
  // Every playfield cell (rows 1 to 22) blank?
  bool playfieldBlank() const {
    for (int r = 1; r <= 22; ++r)
      for (int c = 1; c <= 80; ++c)
        if (at(r, c) != ' ') return false;
    return true;
  }

  TestGame t;
  Game& g;
  GameState& s;
  TextScreen& screen;
};

// The PC attribute byte of a colour pair as the game selects it.
constexpr uint8_t attrOf(int fg, int bg) {
  return static_cast<uint8_t>((fg >= 16 ? 0x80 : 0) | (bg << 4) | (fg & 15));
}

}  // namespace gd::test
