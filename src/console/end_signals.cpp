// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/end_signals.h"

namespace gd::end_signals {
namespace {

// Asked to end, and every other signal whose default ends the program and
// that is not a fault or ignored by the program (SIGPIPE, SIGXFSZ): each ends
// the run in order, so nothing it made (temporary drives, half-written
// outputs) is left behind.
constexpr int kSignals[] = {
    SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
};

volatile sig_atomic_t endAsked = 0;
void (*notifyFirst)() = nullptr;

void onEnd(int sig) {
  if (endAsked != 0) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  endAsked = sig;
  if (notifyFirst != nullptr) notifyFirst();
}

}  // namespace

void catchAll(const Options& options) {
  notifyFirst = options.notify;
  struct sigaction sa {};
  sa.sa_handler = onEnd;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = options.restart ? SA_RESTART : 0;
  for (int sig : kSignals) {
    struct sigaction old {};
    if (options.keepIgnored && sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

int asked() { return endAsked; }

void addTo(sigset_t& set) {
  for (int sig : kSignals) sigaddset(&set, sig);
}

}  // namespace gd::end_signals
