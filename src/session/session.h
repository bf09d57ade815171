// SPDX-License-Identifier: GPL-3.0-or-later
// The life of the program: welcome, drive question, sessions, restart, farewell.
#pragma once
#include "game/game_state.h"

namespace gd {

// Runs the whole program on the given console and returns its exit status
// (0 after the farewell or when the front end closed, 1 after a fatal error or
// a break). Every end passes here: files are closed and the program-end line
// end is made.
int runProgram(Game& g);
// Title screen, seed, hints question (returns before runGame).
void startSession(Game& g);
// The restart question: true to play another session; otherwise says
// farewell and ends the program (throws NormalEnd).
bool askRestart(Game& g);
void drawTitleBox(Game& g);

}  // namespace gd
