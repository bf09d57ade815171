// SPDX-License-Identifier: GPL-3.0-or-later
// The page pause shared by the rank screens and the instruction viewer.
#pragma once
#include "game/game_state.h"

namespace gd {

// "Press Space Bar to Continue" on row 24, a key, then a green screen with
// red on green left in force.
void pausePage(Game& g);

}  // namespace gd
