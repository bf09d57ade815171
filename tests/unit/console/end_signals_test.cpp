// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "console/end_signals.h"

namespace gd {
namespace {

volatile sig_atomic_t notified = 0;
void onFirst() { notified = notified + 1; }
void beforeSecond() { [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, "given back", 10); }

// The first of each kind only asks (noted, and the front end told); a second
// one calls the last-words hook and then ends the process by that signal.
TEST(EndSignals, FirstAsksSecondEndsAfterTheHook) {
  for (int sig : {SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN}) {
    EXPECT_EXIT(
        {
          end_signals::catchAll({.notify = onFirst, .beforeSecond = beforeSecond});
          raise(sig);
          if (end_signals::asked() != sig || notified != 1) _exit(3);
          raise(sig);
          _exit(4);
        },
        testing::KilledBySignal(sig), "given back")
        << "signal " << sig;
  }
}

// release() gives each signal the action it had; what was asked stays.
TEST(EndSignals, ReleaseGivesTheActionsBack) {
  EXPECT_EXIT(
      {
        signal(SIGUSR2, SIG_IGN);
        end_signals::catchAll({.keepIgnored = false});
        raise(SIGUSR2);
        end_signals::release();
        if (end_signals::asked() != SIGUSR2) _exit(3);
        raise(SIGUSR2);  // ignored again
        raise(SIGHUP);   // its default: the end
        _exit(4);
      },
      testing::KilledBySignal(SIGHUP), "");
}

}  // namespace
}  // namespace gd
