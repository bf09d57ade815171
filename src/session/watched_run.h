// SPDX-License-Identifier: GPL-3.0-or-later
// Running the program on a machine whose recording is watched with a
// timeline: a jump back restarts the machine and runs the program again from
// its start, and the timeline replays up to its target.
#pragma once
#include <functional>

#include "console/machine.h"
#include "console/timeline.h"
#include "game/game_state.h"

namespace gd {

// Runs the program to its end and returns its status (as runProgram does).
// `mapDrives` maps the drives before each run (after a restart, on fresh
// copies, so the replay finds them as the first run did). Without a timeline
// the program runs once.
int runWatched(Machine& machine, Timeline* timeline, const GameOptions& options,
               const std::function<void()>& mapDrives);

}  // namespace gd
