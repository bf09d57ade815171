// SPDX-License-Identifier: GPL-3.0-or-later
// End of game: the exhausted supply, the pod tally, the rank screens.
#pragma once
#include "game/game_state.h"

namespace gd {

// Runs the whole end-of-game sequence up to (not including) the restart question.
void endOfGame(Game& g);
void tallyPods(Game& g);
void showRank(Game& g);
void showSaverRank(Game& g);
void showCommunicatorRank(Game& g);

}  // namespace gd
