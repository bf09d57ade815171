// The best-ten table and its file HISCORE.DAT.
#pragma once
#include "game/game_state.h"

namespace gd {

void loadBestTen(Game& g);
void showBestTen(Game& g);
void placeScore(Game& g);
void insertBestScore(Game& g);

}  // namespace gd
