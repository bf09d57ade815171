// SPDX-License-Identifier: GPL-3.0-or-later
// The controlling terminal: raw mode, the alternate screen and hidden cursor,
// bracketed paste, the kitty keyboard flags, and getting all of it back, from
// a normal end, a fault (a crash, SIGABRT, ...) or an uncaught exception.
// SIGTERM, SIGHUP, SIGINT and every other signal that ends the program without
// a fault (end_signals.h) ask for an orderly end (kEndAsked), which the host
// turns into the quit key's end; a second one restores the terminal and ends
// the process at once. Ctrl+Z and SIGTSTP leave the terminal as found while
// stopped and take it again on resume. One device per process.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "console/text_screen.h"
#include "frontends/terminal/vt_renderer.h"

namespace gd::term {

class TerminalDevice {
 public:
  struct Size {
    int rows = 0;
    int cols = 0;
  };
  enum SignalBits { kResized = 1, kResumed = 2, kEndAsked = 4 };

  TerminalDevice(int inFd, int outFd);
  ~TerminalDevice();
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  static bool isTerminal(int inFd, int outFd);

  // Raw mode, alternate screen, no autowrap, hidden cursor; installs the
  // signal-time restore. False with a message when the terminal refuses.
  bool open(std::string& error);
  // Everything back as it was; then the final screen is written on the main
  // screen (rows 1..rows of `cells`, none when rows is 0).
  void close(const TextScreen::Cells* cells, int rows, ColorMode mode);
  bool isOpen() const;

  // All of `bytes` in one write() where the terminal takes it; false once the
  // terminal is gone.
  bool write(std::string_view bytes);
  // One read() of what is waiting (call when the input is readable): the
  // byte count, or -1 when the input has ended (hang-up) or failed.
  long readSome(char* buf, std::size_t size);
  Size size() const;
  int inputFd() const { return in_; }
  // Readable when a signal wants attention; takeSignals() says which.
  int signalFd() const;
  int takeSignals();

  // What the restore must also undo, as the session turns things on.
  void setDialect(CursorDialect dialect);
  void pushKittyFlags(int flags);
  void setSyncOutput(bool on);
  // The cursor's shape has been set: the restore gives the terminal its own back.
  void noteCursorShapeSet();
  // The screen the signal-time restore leaves on the main screen.
  void keepFinalScreen(const TextScreen::Cells& cells, int rows, ColorMode mode);

  // The signal that asked for an orderly end, or 0.
  static int endSignal();

  // Ctrl+Z: the terminal as found, the process stopped; returns on resume
  // with the terminal taken again (and kResumed signalled).
  void suspend();

 private:
  int in_;
  int out_;
};

}  // namespace gd::term
