// SPDX-License-Identifier: GPL-3.0-or-later
// Program-start state and the game-start setup.
#pragma once
#include "game/game_state.h"

namespace gd {

// Sets soundOn and assigns soft keys 1 and 4.
void initGameState(Game& g);
// Resets the per-game fields and draws the empty game screen.
void setUpGame(Game& g);

}  // namespace gd
