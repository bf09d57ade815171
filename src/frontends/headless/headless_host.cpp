// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/headless/headless_host.h"

#include <poll.h>
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "console/cp437.h"
#include "console/end_signals.h"
#include "console/errors.h"

namespace gd::headless {
namespace {

void endIfAsked() {
  if (end_signals::asked() != 0) throw HostClosed{};
}

}  // namespace

void HeadlessHost::catchEndSignals() {
  // Not restarted: an open waiting for a key script pipe's writer returns, to
  // see the flag.
  end_signals::catchAll({.notify = nullptr, .restart = false, .keepIgnored = true});
}

int HeadlessHost::endSignal() { return end_signals::asked(); }

bool HeadlessHost::waitForInput(int fd) {
#ifdef __EMSCRIPTEN__  // its C library has no ppoll, and no signal reaches a run there
  (void)fd;
#else
  // The end signals are held back from the look at the flag until the wait
  // begins, and let through only during it: one can never slip in between.
  sigset_t ends, during;
  sigemptyset(&ends);
  end_signals::addTo(ends);
  pthread_sigmask(SIG_BLOCK, &ends, &during);
  pollfd p{fd, POLLIN, 0};
  while (endSignal() == 0 && ppoll(&p, 1, nullptr, &during) < 0 && errno == EINTR) {
  }
  pthread_sigmask(SIG_SETMASK, &during, nullptr);
#endif
  return endSignal() == 0;
}

void HeadlessHost::fetchKeys(Keyboard&, bool) { throw HostClosed{}; }

void HeadlessHost::pace(Pace) { endIfAsked(); }

void HeadlessHost::waitAWhile(Keyboard&, std::chrono::microseconds) { endIfAsked(); }

ScriptPlayer::ScriptPlayer(std::vector<keyscript::Step> steps, ScreenSink screens)
    : steps_([steps = std::move(steps), next = std::size_t{0}]() mutable -> std::optional<keyscript::Step> {
        if (next == steps.size()) return std::nullopt;
        return std::move(steps[next++]);
      }),
      screens_(std::move(screens)) {}

std::optional<keyscript::Step> ScriptPlayer::next() { return steps_(); }

void ScriptPlayer::screenReached(const keyscript::Step& step, const TextScreen& screen) {
  if (!screens_) throw keyscript::screenStepRefused(step);
  try {
    screens_(step.file, screenText(screen));
  } catch (const keyscript::ScriptError&) {
    throw;
  } catch (const std::runtime_error& e) {
    throw keyscript::ScriptError("line " + std::to_string(step.line) + ": " + e.what());
  }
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

}  // namespace gd::headless
