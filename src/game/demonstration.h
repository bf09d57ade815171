// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "game/game_state.h"

namespace gd {

// The features demonstration; returns when a key other than "@" was pressed.
void runDemonstration(Game& g);

}  // namespace gd
