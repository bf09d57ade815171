// SPDX-License-Identifier: GPL-3.0-or-later
// Pods and the alien structures; once drawn they exist only as screen cells.
#pragma once
#include "game/game_state.h"

namespace gd {

void dropPod(Game& g);
void drawFunnel(Game& g);
void drawCrossbar(Game& g);
void drawArch(Game& g);
void drawFortress(Game& g);
void drawLargeCraft(Game& g);
// The mid-field line (row 13, 80 times code 196 in 13 on 0).
void drawMidFieldLine(Game& g);

}  // namespace gd
