// SPDX-License-Identifier: GPL-3.0-or-later
// The spectre and the raider waves.
#pragma once
#include "game/game_state.h"

namespace gd {

void spectreStep(Game& g);
void startSpectreFlight(Game& g);
void spectreStrike(Game& g);
void raiderStep(Game& g);
void launchRaider(Game& g, int slot);
void moveRaider(Game& g, int slot);
void endRaiderWave(Game& g);

}  // namespace gd
