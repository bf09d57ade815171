// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "game/game_state.h"

namespace gd {

void moveShipLeft(Game& g);
void moveShipRight(Game& g);

}  // namespace gd
