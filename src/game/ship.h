#pragma once
#include "game/game_state.h"

namespace gd {

void moveShipLeft(Game& g);
void moveShipRight(Game& g);

}  // namespace gd
