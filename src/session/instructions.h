// SPDX-License-Identifier: GPL-3.0-or-later
// The instruction viewer and its two illustrations.
#pragma once
#include "game/game_state.h"

namespace gd {

void showInstructions(Game& g);
void showPodTable(Game& g);
void showRaiderLegend(Game& g);

}  // namespace gd
