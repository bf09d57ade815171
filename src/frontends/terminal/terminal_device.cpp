// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/terminal_device.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console/end_signals.h"

namespace gd::term {
namespace {

constexpr int kCells = TextScreen::kRows * TextScreen::kCols;
// Faults, and the signals whose default action dumps core as one does: the
// terminal is given back at once, and the signal does what it would have done.
// The signals that end the program without a fault end it in order instead
// (end_signals: the scratch drives removed, the recording complete, then the
// terminal restored); a second one restores the terminal and ends it at once.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr int kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// Everything the restore needs, in plain memory that signal handlers read.
struct Shared {
  int in = -1;
  int out = -1;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t owned = 0;  // a device exists
  volatile sig_atomic_t linuxConsole = 0;
  volatile sig_atomic_t kittyFlags = -1;  // pushed flags, -1 none
  volatile sig_atomic_t sync = 0;
  volatile sig_atomic_t shapeSet = 0;
  int pipe[2] = {-1, -1};
  // The last screen shown, double-buffered so a signal never reads one half-copied.
  Cell final[2][kCells];
  int finalRows[2] = {0, 0};
  ColorMode finalMode[2] = {ColorMode::Ansi16, ColorMode::Ansi16};
  volatile sig_atomic_t finalIndex = 0;
  struct sigaction oldFatal[kFatalCount];
  struct sigaction oldStop {}, oldCont{}, oldWinch{};
  std::terminate_handler oldTerminate = nullptr;
};
Shared g;

void writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

void put(const char* text) { writeAll(g.out, text, std::strlen(text)); }

void sinkToOut(void*, const char* data, std::size_t n) { writeAll(g.out, data, n); }

void writeEnter() {
  // Bracketed paste: pasted text comes marked, to be told from typing.
  put("\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[?2004h");
  if (g.kittyFlags >= 0) {
    char buf[24] = "\x1b[>";
    std::size_t n = 3;
    char digits[8];
    std::size_t d = 0;
    int v = g.kittyFlags;
    do {
      digits[d++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (d > 0) buf[n++] = digits[--d];
    buf[n++] = 'u';
    writeAll(g.out, buf, n);
  }
}

void writeLeave() {
  if (g.sync) put("\x1b[?2026l");
  put("\x1b[0m");
  // The kitty flags live per screen: pop them before leaving ours.
  if (g.kittyFlags >= 0) put("\x1b[<u");
  put("\x1b[?7h");
  if (g.shapeSet) put(g.linuxConsole ? "\x1b[?0c" : "\x1b[0 q");
  put("\x1b[?2004l\x1b[?25h\x1b[?1049l");
  // The Linux console has no alternate screen: start the final screen clean.
  if (g.linuxConsole) put("\x1b[H\x1b[2J");
}

// Signal-safe: write(), tcsetattr() and plain memory only.
void restore(bool withFinalScreen) {
  if (!g.active) return;
  g.active = 0;
  const int saved = errno;
  writeLeave();
  tcsetattr(g.in, TCSAFLUSH, &g.saved);
  if (withFinalScreen) {
    const int i = g.finalIndex;
    writeFinalScreen(g.final[i], g.finalRows[i], g.finalMode[i], sinkToOut, nullptr);
  }
  errno = saved;
}

void notify(char what) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t r = ::write(g.pipe[1], &what, 1);
  errno = saved;
}

void onFatal(int sig) {
  restore(true);
  // SA_RESETHAND gave the signal its default action back; it is delivered
  // again as this handler returns (a fault simply happens again).
  raise(sig);
}

void setHandler(int sig, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, old);
}

void notifyEnd() { notify('E'); }

// A second end signal: the terminal back, with the last screen shown.
void restoreNow() { restore(true); }

void onStop(int);

void installStop() {
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

void onStop(int) {
  const int saved = errno;
  const bool was = g.active != 0;
  restore(false);
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  // The whole process group stops, as the terminal's own Ctrl+Z would stop
  // it: a shell that started us without exec stops too, so the shell it was
  // started from takes the terminal. This process stops here until continued.
  kill(0, SIGTSTP);
  installStop();
  if (was) {
    tcsetattr(g.in, TCSADRAIN, &g.raw);
    writeEnter();
    g.active = 1;
  }
  notify('C');
  errno = saved;
}

// Resumed after a stop this program did not make (SIGSTOP, SIGTTIN, SIGTTOU
// from outside): the shell took the terminal back meanwhile and set its own
// modes, so raw mode is put back here, whatever stopped the process. (After
// Ctrl+Z, onStop does it; the device is not active until then.)
void onContinue(int) {
  if (g.active) {
    const int saved = errno;
    tcsetattr(g.in, TCSADRAIN, &g.raw);
    errno = saved;
  }
  notify('C');
}
void onWinch(int) { notify('W'); }

void onTerminate() {
  restore(true);
  if (g.oldTerminate != nullptr) g.oldTerminate();
  std::abort();
}

void atExit() { restore(false); }

}  // namespace

TerminalDevice::TerminalDevice(int inFd, int outFd) : in_(inFd), out_(outFd) {}

TerminalDevice::~TerminalDevice() {
  if (g.owned) close(nullptr, 0, ColorMode::Ansi16);
}

bool TerminalDevice::isTerminal(int inFd, int outFd) { return isatty(inFd) == 1 && isatty(outFd) == 1; }

bool TerminalDevice::isOpen() const { return g.active != 0; }

bool TerminalDevice::open(std::string& error) {
  if (g.owned) {
    error = "the terminal is already in use";
    return false;
  }
  if (tcgetattr(in_, &g.saved) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return false;
  }
  g.raw = g.saved;
  // Raw: bytes as typed, Ctrl+C, Ctrl+Z and Ctrl+S as keys, output untouched.
  g.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  g.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  g.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  g.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  g.raw.c_cflag |= CS8;
  g.raw.c_cc[VMIN] = 1;
  g.raw.c_cc[VTIME] = 0;
  if (g.pipe[0] < 0 && pipe2(g.pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  g.in = in_;
  g.out = out_;
  g.kittyFlags = -1;
  g.sync = 0;
  g.shapeSet = 0;
  g.finalRows[0] = g.finalRows[1] = 0;
  (void)glyphBytes();  // the signal-time dump reads it

  for (int i = 0; i < kFatalCount; ++i) setHandler(kFatalSignals[i], onFatal, SA_RESETHAND, &g.oldFatal[i]);
  end_signals::catchAll({.notify = notifyEnd, .beforeSecond = restoreNow, .restart = true, .keepIgnored = true});
  sigaction(SIGTSTP, nullptr, &g.oldStop);
  installStop();
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = onContinue;
  sigaction(SIGCONT, &sa, &g.oldCont);
  sa.sa_handler = onWinch;
  sigaction(SIGWINCH, &sa, &g.oldWinch);
  g.oldTerminate = std::set_terminate(onTerminate);
  static bool atExitSet = false;
  if (!atExitSet) {
    std::atexit(atExit);
    atExitSet = true;
  }

  if (tcsetattr(in_, TCSADRAIN, &g.raw) != 0) {
    error = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
    close(nullptr, 0, ColorMode::Ansi16);
    return false;
  }
  g.owned = 1;
  writeEnter();
  g.active = 1;
  return true;
}

void TerminalDevice::close(const TextScreen::Cells* cells, int rows, ColorMode mode) {
  const bool wasActive = g.active != 0;
  restore(false);
  if (wasActive && cells != nullptr && rows > 0) writeFinalScreen(cells->data(), rows, mode, sinkToOut, nullptr);
  for (int i = 0; i < kFatalCount; ++i) sigaction(kFatalSignals[i], &g.oldFatal[i], nullptr);
  end_signals::release();
  sigaction(SIGTSTP, &g.oldStop, nullptr);
  sigaction(SIGCONT, &g.oldCont, nullptr);
  sigaction(SIGWINCH, &g.oldWinch, nullptr);
  std::set_terminate(g.oldTerminate);
  g.owned = 0;
}

bool TerminalDevice::write(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    const ssize_t w = ::write(out_, data, n);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

long TerminalDevice::readSome(char* buf, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(in_, buf, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN) return 0;
  return n > 0 ? static_cast<long>(n) : -1;
}

TerminalDevice::Size TerminalDevice::size() const {
  winsize ws{};
  if (ioctl(out_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return Size{25, 80};  // assume it fits
  return Size{ws.ws_row, ws.ws_col};
}

int TerminalDevice::signalFd() const { return g.pipe[0]; }

int TerminalDevice::takeSignals() {
  int bits = 0;
  char buf[64];
  ssize_t n;
  while ((n = ::read(g.pipe[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == 'W') bits |= kResized;
      if (buf[i] == 'C') bits |= kResumed;
      if (buf[i] == 'E') bits |= kEndAsked;
    }
  }
  return bits;
}

void TerminalDevice::setDialect(CursorDialect dialect) {
  g.linuxConsole = dialect == CursorDialect::LinuxConsole ? 1 : 0;
}

void TerminalDevice::pushKittyFlags(int flags) {
  g.kittyFlags = flags;
  std::string seq = "\x1b[>" + std::to_string(flags) + "u";
  write(seq);
}

void TerminalDevice::setSyncOutput(bool on) { g.sync = on ? 1 : 0; }

void TerminalDevice::noteCursorShapeSet() { g.shapeSet = 1; }

void TerminalDevice::keepFinalScreen(const TextScreen::Cells& cells, int rows, ColorMode mode) {
  const int next = 1 - g.finalIndex;
  std::memcpy(g.final[next], cells.data(), sizeof(Cell) * kCells);
  g.finalRows[next] = rows;
  g.finalMode[next] = mode;
  g.finalIndex = next;
}

void TerminalDevice::suspend() { raise(SIGTSTP); }

int TerminalDevice::endSignal() { return end_signals::asked(); }

}  // namespace gd::term
