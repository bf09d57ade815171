// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/end_signals.h"

namespace gd::end_signals {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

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
