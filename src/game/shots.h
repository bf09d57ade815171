// SPDX-License-Identifier: GPL-3.0-or-later
// Shots, hits, scoring, refills and the playfield wipe.
#pragma once
#include "game/game_state.h"

namespace gd {

void fireShot(Game& g);
void advanceShots(Game& g);
void endShot(Game& g);
void stepShot(Game& g);
void scoreHit(Game& g);
void refillFuel(Game& g);
void refillAmmo(Game& g);
void wipePlayfield(Game& g);

}  // namespace gd
