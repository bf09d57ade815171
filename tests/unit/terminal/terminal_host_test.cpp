// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal front end on a pseudo-terminal: what it writes is read back
// through libvterm, keys typed on the other side reach the keyboard, and the
// terminal's settings come back as they were.
#include "frontends/terminal/terminal_host.h"

#include <chrono>
#include <csignal>
#include <exception>
#include <sstream>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/errors.h"
#include "console/key_recorder.h"
#include "console/machine.h"
#include "support/test_console.h"
#include "unit/terminal/vterm_view.h"

namespace gd::term {
namespace {

using namespace std::chrono_literals;

struct Pty {
  Pty(int rows, int cols) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    resize(rows, cols);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master, TIOCSWINSZ, &ws);
  }
  void type(const std::string& bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // Everything the program has written so far.
  std::string drain() const {
    std::string out;
    char buf[8192];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 20) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  int master = -1;
  int slave = -1;
};

class TerminalHostTest : public ::testing::Test {
 protected:
  void SetUp() override { tcgetattr(pty.slave, &before); }

  // The host and its machine, with a recorder of the keyboard's input.
  void build(TerminalOptions options = {}) {
    host = std::make_unique<TerminalHost>(device, options);
    MachineOptions o = test::standInSpeaker(speaker);
    o.keyboard.queueLimit = kPcKeyQueue;
    o.keyboard.recorder = &recorder;
    machine = std::make_unique<Machine>(*host, std::move(o));
    keyboard = &machine->keyboard();
  }
  // Starts the host; `answers` is what the terminal replies to the queries.
  void start(const std::string& answers, TerminalOptions options = {}) {
    if (!host) build(options);
    pty.type(answers);
    std::string error;
    ASSERT_TRUE(device.open(error)) << error;
    host->start();
  }
  void show() { vt.feed(pty.drain()); }
  TextScreen& screen() { return machine->screen(); }
  // The key script recorded so far, without its first (comment) line.
  std::string recorded() {
    recorder.finish();
    const std::string text = recording.str();
    return text.substr(text.find('\n') + 1);
  }

  Pty pty{25, 80};
  termios before{};
  TerminalDevice device{pty.slave, pty.slave};
  test::RecordingSpeaker speaker;
  std::ostringstream recording;
  KeyRecorder recorder{recording, "recorded"};
  std::unique_ptr<TerminalHost> host;
  std::unique_ptr<Machine> machine;
  Keyboard* keyboard = nullptr;
  test::VtermView vt{25, 80};
};

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST_F(TerminalHostTest, ShowsTheScreenAndGivesTheTerminalBack) {
  build();
  screen().locate(12, 37);
  screen().printLine("Adios !");
  screen().lineEnd();  // the program's own last line end
  start("\x1b[?2026;2$y\x1b[?62;22c");
  EXPECT_TRUE(host->syncOutput());
  EXPECT_FALSE(host->kittyKeyboard());
  termios during{};
  tcgetattr(pty.slave, &during);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  show();
  EXPECT_TRUE(vt.altScreen());
  EXPECT_FALSE(vt.cursorVisible());
  EXPECT_EQ(vt.rowText(12).substr(36, 7), "Adios !");

  device.close(&screen().cells(), TerminalHost::finalRows(screen()), ColorMode::Ansi16);
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_TRUE(sameSettings(before, after));
  show();
  EXPECT_FALSE(vt.altScreen());
  EXPECT_TRUE(vt.cursorVisible());
  // The farewell stays readable on the main screen, the cursor below it.
  EXPECT_EQ(vt.rowText(12).substr(36, 7), "Adios !");
  EXPECT_EQ(vt.cursorRow(), 14);
}

TEST_F(TerminalHostTest, KeysReachTheKeyboardAsPcKeys) {
  start("\x1b[?62c");
  pty.type("\x1b[CL\xc3\xa9");
  EXPECT_EQ(keyboard->poll(), std::string("\0M", 2));
  EXPECT_EQ(keyboard->poll(), "L");
  EXPECT_EQ(keyboard->poll(), "\x82");
  // A lone ESC is the Esc key once its short wait is over.
  pty.type("\x1b");
  EXPECT_EQ(keyboard->waitKey(), "\x1b");
  // A sequence split over two reads.
  pty.type("\x1b[");
  std::this_thread::sleep_for(5ms);
  pty.type("D");
  EXPECT_EQ(keyboard->waitKey(), std::string(1, '\0'));
  EXPECT_NE(recorded().find("key Left"), std::string::npos);
}

TEST_F(TerminalHostTest, CtrlCIsBreakAndStopsTheSound) {
  start("\x1b[?62c");
  pty.type("\x03");
  EXPECT_EQ(keyboard->poll(), "\x03");
  EXPECT_EQ(speaker.calls, std::vector<std::string>{"stop"});
  EXPECT_NE(recorded().find("key Break"), std::string::npos);
}

TEST_F(TerminalHostTest, CharactersWithoutACodeAreRefusedWithTheBeep) {
  start("\x1b[?62c");
  pty.type("\xe2\x82\xac");
  EXPECT_EQ(keyboard->poll(), "");
  EXPECT_EQ(speaker.calls, (std::vector<std::string>{"tone 1000 1", "tone 500 1"}));
}

TEST_F(TerminalHostTest, HeldKeysDoNotPileUp) {
  start("\x1b[?62c");
  EXPECT_EQ(keyboard->poll(), "");
  // Auto-repeat outruns the game: the same key again is dropped while the
  // last one still waits; another key is not.
  pty.type("\x1b[C\x1b[C\x1b[C\x1b[C");
  host->pace(Pace::GamePass);
  pty.type("L");
  host->pace(Pace::GamePass);
  EXPECT_EQ(keyboard->queued(), 2u);
  EXPECT_EQ(keyboard->poll(), std::string("\0M", 2));
  EXPECT_EQ(keyboard->poll(), "L");
  EXPECT_EQ(keyboard->poll(), "");
  // Presses of one key slower than auto-repeat all count, even while the
  // game is not reading (a tune holds it).
  pty.type("\x1b[C");
  host->waitAWhile(*keyboard, 20ms);
  std::this_thread::sleep_for(150ms);
  pty.type("\x1b[C");
  host->waitAWhile(*keyboard, 20ms);
  EXPECT_EQ(keyboard->queued(), 2u);
}

TEST_F(TerminalHostTest, KittyProtocolIsPushedAndRepeatsAreKnown) {
  start("\x1b[?0u\x1b[?62c");
  EXPECT_TRUE(host->kittyKeyboard());
  EXPECT_EQ(keyboard->poll(), "");
  EXPECT_NE(pty.drain().find("\x1b[>31u"), std::string::npos);
  // Two real presses of the same key both count; a repeat does not pile up.
  pty.type("\x1b[1;1C\x1b[1;1C\x1b[1;1:2C\x1b[1;1:3C");
  host->pace(Pace::GamePass);
  host->pace(Pace::GamePass);
  EXPECT_EQ(keyboard->queued(), 2u);
  device.close(nullptr, 0, ColorMode::Ansi16);
  EXPECT_NE(pty.drain().find("\x1b[<u"), std::string::npos);
}

TEST_F(TerminalHostTest, QuitKeyEndsTheRunAtTheNextRead) {
  start("\x1b[?62c");
  EXPECT_EQ(keyboard->poll(), "");
  pty.type("\x1b[24~");
  host->pace(Pace::GamePass);
  EXPECT_THROW(keyboard->poll(), HostClosed);
  EXPECT_EQ(recorded(), "idle 1\n");  // the quit itself is not a key of the run
}

TEST_F(TerminalHostTest, PollsThatFindNothingAreSeen) {
  start("\x1b[?62c");
  EXPECT_EQ(keyboard->poll(), "");
  EXPECT_EQ(keyboard->poll(), "");
  pty.type("g");
  // Seed polls until the count reaches the moment the key came (a loaded
  // machine may take a while to pass it on).
  for (int i = 0; i < 200 && keyboard->queued() == 0; ++i) host->pace(Pace::SeedPoll);
  EXPECT_EQ(keyboard->poll(), "g");
  EXPECT_EQ(recorded(), "idle 2\nkey g\n");
}

TEST_F(TerminalHostTest, PassesKeepTheirPeriod) {
  TerminalOptions options;
  options.passesPerSecond = 200;
  start("\x1b[?62c", options);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 21; ++i) host->pace(Pace::GamePass);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 99ms);  // 20 periods of 5 ms
}

TEST_F(TerminalHostTest, TheCursorShowsAtTheEditPositionWhileALineIsRead) {
  start("\x1b[?62c");
  pty.type("ab\r");
  screen().locate(5, 1);
  EXPECT_EQ(keyboard->readLine("Name"), "ab");
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(keyboard->poll(), "");  // a read presents what changed
  show();
  EXPECT_FALSE(vt.cursorVisible());
  EXPECT_EQ(vt.rowText(5).substr(0, 8), "Name? ab");
  // While waiting, the cursor stands after the typed text as an underline.
  pty.type("x");
  screen().locate(7, 1);
  bool visible = false;
  int row = 0, col = 0, shape = 0;
  std::thread later([&] {
    std::this_thread::sleep_for(100ms);
    vt.feed(pty.drain());
    visible = vt.cursorVisible();
    row = vt.cursorRow();
    col = vt.cursorCol();
    shape = vt.cursorShape();
    pty.type("\r");
  });
  EXPECT_EQ(keyboard->readLine("Again"), "x");
  later.join();
  EXPECT_TRUE(visible);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, 9);
  EXPECT_EQ(shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
}

// A paste reaches a line whole, doubled letters and all, however much longer
// than the key queue it is; only its first line; never the game in play.
TEST_F(TerminalHostTest, PastedTextGoesWholeToALineAndNeverToPlay) {
  start("\x1b[?62c");
  EXPECT_NE(pty.drain().find("\x1b[?2004h"), std::string::npos);
  pty.type("\x1b[200~LLLL\x1b[201~");
  host->pace(Pace::GamePass);
  EXPECT_EQ(keyboard->poll(), "");
  EXPECT_EQ(keyboard->poll(), "");
  pty.type("\x1b[200~Bobby Mississippi-Dixon\r\nrm -rf\x1b[201~");
  std::thread enter([&] {
    std::this_thread::sleep_for(200ms);
    pty.type("\r");
  });
  screen().locate(5, 1);
  EXPECT_EQ(keyboard->readLine("Name"), "Bobby Mississippi-Dixon");
  enter.join();
  EXPECT_EQ(keyboard->poll(), "");
  // The pasted keys are recorded like typed ones.
  std::istringstream back(recorded());
  std::string typed;
  for (const keyscript::Step& step : keyscript::parseScript(back)) {
    for (const keyscript::ScriptKey& k : step.keys) typed += static_cast<char>(k.key.code);
  }
  EXPECT_NE(typed.find("Bobby Mississippi-Dixon\r"), std::string::npos) << "recorded: " << typed;
  device.close(nullptr, 0, ColorMode::Ansi16);
  EXPECT_NE(pty.drain().find("\x1b[?2004l"), std::string::npos);
}

// Key by key, the paste's first line goes to the keyboard as its queue takes it.
TEST(PasteBuffer, KeepsTheFirstLineAndDeliversAsTheQueueTakes) {
  test::TestConsole console;
  Keyboard& keyboard = console.keyboard;
  keyboard.setQueueLimit(3);
  PasteBuffer paste;
  paste.begin();
  for (char c : std::string("ab\x1b\tc\rde")) paste.addPasted(Key::ch(static_cast<uint8_t>(c)));
  paste.addTyped(Key::ch(13));
  EXPECT_EQ(paste.deliver(keyboard), 3u);
  EXPECT_EQ(paste.deliver(keyboard), 0u);  // the queue is full: the rest waits
  std::string got = keyboard.poll();
  EXPECT_EQ(got, "a");
  EXPECT_EQ(paste.deliver(keyboard), 1u);
  for (int i = 0; i < 3; ++i) got += keyboard.poll();
  EXPECT_EQ(paste.deliver(keyboard), 1u);
  EXPECT_TRUE(paste.empty());
  got += keyboard.poll();
  EXPECT_EQ(got, "ab\tc\r");
  // A paste longer than a line keeps a line's worth.
  PasteBuffer longPaste;
  longPaste.begin();
  for (int i = 0; i < 1000; ++i) longPaste.addPasted(Key::ch('x'));
  keyboard.setQueueLimit(0);
  EXPECT_EQ(longPaste.deliver(keyboard), PasteBuffer::kLimit);
}

// Keys typed while the notice shows are discarded: the game cannot be seen.
TEST_F(TerminalHostTest, ASmallWindowIsAskedToGrowAndTheGameWaits) {
  pty.resize(24, 80);
  std::thread grow([&] {
    std::this_thread::sleep_for(100ms);
    const std::string early = pty.drain();
    EXPECT_NE(early.find("at least 80 columns and 25 rows"), std::string::npos);
    vt.feed(early);
    pty.type("LLL");
    // Until the host has read them (it handles what it reads before its next wait).
    for (int pending = 1; pending > 0;) {
      ASSERT_EQ(ioctl(pty.slave, FIONREAD, &pending), 0);
      std::this_thread::sleep_for(5ms);
    }
    pty.resize(30, 100);
    kill(getpid(), SIGWINCH);  // the pty is not our controlling terminal
  });
  build();
  screen().locate(1, 1);
  screen().print("Welcome to");
  start("\x1b[?62c");
  grow.join();
  test::VtermView big(30, 100);
  big.feed(pty.drain());
  // Centred in the larger window.
  EXPECT_EQ(big.rowText(3).substr(10, 10), "Welcome to");
  EXPECT_EQ(keyboard->queued(), 0u);
  EXPECT_EQ(recorded(), "");
}

// An exception nobody catches: the terminal is restored before the abort.
TEST(TerminalDeviceDeathTest, UncaughtExceptionRestoresTheTerminal) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must share our pty
  Pty pty(25, 80);
  termios before{};
  tcgetattr(pty.slave, &before);
  EXPECT_DEATH(
      {
        TerminalDevice device(pty.slave, pty.slave);
        std::string error;
        // Escaping a noexcept function: std::terminate, as for any exception
        // that reaches the top uncaught.
        if (device.open(error)) {
          [p = std::make_exception_ptr(42)]() noexcept { std::rethrow_exception(p); }();
        }
      },
      "");
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_TRUE(sameSettings(before, after));
  const std::string out = pty.drain();
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
}

}  // namespace
}  // namespace gd::term
