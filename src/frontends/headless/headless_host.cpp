#include "frontends/headless/headless_host.h"

#include <poll.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "console/cp437.h"
#include "console/errors.h"

namespace gd::headless {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t endAsked = 0;

void onEndSignal(int sig) {
  if (endAsked != 0) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  endAsked = sig;
}

void endIfAsked() {
  if (endAsked != 0) throw HostClosed{};
}

}  // namespace

void HeadlessHost::catchEndSignals() {
  struct sigaction sa {};
  sa.sa_handler = onEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // a wait for a key script pipe's writer returns, to see the flag
  for (int sig : kEndSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(sig, &sa, nullptr);
  }
}

int HeadlessHost::endSignal() { return endAsked; }

bool HeadlessHost::waitForInput(int fd) {
  // The end signals are held back from the look at the flag until the wait
  // begins, and let through only during it: one can never slip in between.
  sigset_t ends, during;
  sigemptyset(&ends);
  for (int sig : kEndSignals) sigaddset(&ends, sig);
  pthread_sigmask(SIG_BLOCK, &ends, &during);
  pollfd p{fd, POLLIN, 0};
  while (endAsked == 0 && ppoll(&p, 1, nullptr, &during) < 0 && errno == EINTR) {
  }
  pthread_sigmask(SIG_SETMASK, &during, nullptr);
  return endAsked == 0;
}

void HeadlessHost::fetchKeys(Keyboard&, bool) { throw HostClosed{}; }

void HeadlessHost::pace(Pace) { endIfAsked(); }

void HeadlessHost::waitAWhile(Keyboard&, std::chrono::microseconds) { endIfAsked(); }

ScriptPlayer::ScriptPlayer(std::vector<Step> steps)
    : steps_([steps = std::move(steps), next = std::size_t{0}]() mutable -> std::optional<Step> {
        if (next == steps.size()) return std::nullopt;
        return std::move(steps[next++]);
      }) {}

std::optional<Step> ScriptPlayer::next() { return steps_(); }

void ScriptPlayer::screenReached(const std::string& file, const TextScreen& screen) {
  writeFile(file, screenText(screen));
}

std::string screenText(const TextScreen& screen) {
  std::string out;
  out.reserve(TextScreen::kRows * (TextScreen::kCols * 3 + 1));
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) out += cp437::toUtf8(screen.cell(row, col).ch);
    out += '\n';
  }
  return out;
}

std::string attributeText(const TextScreen& screen) {
  std::string out;
  char hex[3];
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      std::snprintf(hex, sizeof hex, "%02x", screen.cell(row, col).attr);
      out += hex;
    }
    out += '\n';
  }
  return out;
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  f.flush();
  if (!f) throw std::runtime_error("cannot write " + shownText(path));
}

}  // namespace gd::headless
