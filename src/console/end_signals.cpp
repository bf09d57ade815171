// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/end_signals.h"

namespace gd::end_signals {
namespace {

// Asked to end, and every other signal whose default ends the program and
// that is not a fault or ignored by the program (SIGPIPE, SIGXFSZ): each ends
// the run in order, so nothing it made (temporary drives, half-written
// outputs, a terminal in raw mode) is left behind.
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

#ifdef _NSIG
constexpr int kSignalCount = _NSIG;
#else
constexpr int kSignalCount = 65;
#endif

template <typename F>
void forEach(F f) {
  for (int sig : kSignals) f(sig);
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kSignalCount; ++sig) f(sig);
#endif
}

volatile sig_atomic_t endAsked = 0;
void (*notifyFirst)() = nullptr;
void (*lastWords)() = nullptr;
struct sigaction before[kSignalCount];
bool caught[kSignalCount] = {};

void onEnd(int sig) {
  if (endAsked != 0) {
    if (lastWords != nullptr) lastWords();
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
  lastWords = options.beforeSecond;
  endAsked = 0;
  struct sigaction sa {};
  sa.sa_handler = onEnd;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = options.restart ? SA_RESTART : 0;
  forEach([&](int sig) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return;
    if (options.keepIgnored && old.sa_handler == SIG_IGN) return;
    if (!caught[sig]) before[sig] = old;
    caught[sig] = sigaction(sig, &sa, nullptr) == 0;
  });
}

void release() {
  forEach([](int sig) {
    if (caught[sig]) sigaction(sig, &before[sig], nullptr);
    caught[sig] = false;
  });
}

int asked() { return endAsked; }

void addTo(sigset_t& set) {
  forEach([&set](int sig) { sigaddset(&set, sig); });
}

}  // namespace gd::end_signals
