// SPDX-License-Identifier: GPL-3.0-or-later
// The game proper: best ten, demonstration question, start sequence, main loop.
#pragma once
#include "game/game_state.h"

namespace gd {

// From the best-ten screen to the end of the main loop and the end of game
// (endOfGame runs before this returns). The caller continues with askRestart.
void runGame(Game& g);
// One pass of the main loop (steps 2 to 16); exposed for tests and benchmarks.
void mainLoopPass(Game& g);
void toggleSound(Game& g);
void pauseGame(Game& g);
void updateGauges(Game& g);
// Raider slot count for a clock value (before its increment).
int16_t raiderSlotsFor(float clock);

}  // namespace gd
