// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGHUP and SIGINT ask a front end for an orderly end, and so do the
// other signals whose default action ends the program without a fault
// (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, the real-time ones, ...): the first is
// noted for the front end to act on at its next step; a second ends the
// process at once, should the orderly end be stuck.
#pragma once
#include <csignal>

namespace gd::end_signals {

struct Options {
  void (*notify)() = nullptr;  // signal-safe; called when the first is noted
  // Signal-safe; called when a second one is about to end the process (the
  // terminal is given back first).
  void (*beforeSecond)() = nullptr;
  bool restart = true;         // a system call they interrupt goes on (SA_RESTART)
  bool keepIgnored = false;    // one ignored on entry (nohup, a background job) stays ignored
};

// Catches them all (none noted yet).
void catchAll(const Options& options);
// Gives each back the action it had before catchAll; what was noted stays.
void release();
// The signal that asked for the end, or 0.
int asked();
// Adds those signals to set.
void addTo(sigset_t& set);

}  // namespace gd::end_signals
