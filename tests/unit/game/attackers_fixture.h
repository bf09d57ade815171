// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the attackers' tests: a game set up for play, a way to choose a
// generator state whose next draws fall in given ranges, and a raider placed
// by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/attackers.h"
#include "game/cell_drawing.h"
#include "game/pieces.h"
#include "unit/game/game_fixture.h"

namespace gd::test {

// Half-open range [low, high) for one draw of the generator.
using DrawRange = std::pair<float, float>;

// The first generator state whose next draws fall, in order, in the given
// ranges. Lets a test say "a column draw near the right edge, then a shape
// draw above 0.9" without spelling out states.
inline uint32_t stateForDraws(const std::vector<DrawRange>& ranges) {
  for (uint32_t state = 0; state < (1u << 24); ++state) {
    Random r;
    r.setState(state);
    bool fits = true;
    for (const auto& [low, high] : ranges) {
      const float v = r.next();
      if (v < low || v >= high) {
        fits = false;
        break;
      }
    }
    if (fits) return state;
  }
  ADD_FAILURE() << "no generator state gives these draws";
  return 0;
}

class AttackersTest : public GameTest {
 protected:
  AttackersTest() { setUpGame(g); }

  // A raider in slot i, drawn where its record says, as a launch leaves it.
  void placeRaider(int i, int16_t row, int16_t col, int16_t rowStep, int16_t colStep, int16_t shape) {
    const pieces::RaiderLook& look = pieces::raiderLook(shape);
    s.raiderActive[i] = 1;
    s.raiderDestroyed[i] = 0;
    s.raiderRow[i] = row;
    s.raiderColumn[i] = col;
    s.raiderRowStep[i] = rowStep;
    s.raiderColumnStep[i] = colStep;
    s.raiderShape[i] = shape;
    s.raiderForeground[i] = look.foreground;
    s.raiderBackground[i] = look.background;
    screen.locate(row, col);
    screen.setColor(look.foreground, look.background);
    screen.print(look.shape);
    screen.setColor(7, 0);
  }
};

}  // namespace gd::test
