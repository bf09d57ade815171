// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/watched_run.h"

#include "session/session.h"

namespace gd {

// Returns unless a timeline reports programEnded; in that case the machine restarts and the
// program runs again from its start.
int runWatched(Machine& machine, Timeline* timeline, const GameOptions& options,
               const std::function<void()>& mapDrives) {
  for (;;) {
    mapDrives();
    try {
      Game game(machine.console());
      game.options = options;
      const int status = runProgram(game);
      if (timeline == nullptr || !timeline->programEnded()) return status;
    } catch (const Rewind&) {
      if (timeline == nullptr) throw;
    }
    // Only reached with a timeline, because the other exits either return or rethrow.
    machine.restart();
    timeline->restarted();
  }
}

}  // namespace gd
