// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the terminal renderer's bytes: what a general curses
// library (ncursesw, for an xterm-256color terminal of 80x25) writes to draw
// the very frames of a real game that terminal_frames counts, the same cells
// in the same blink phases (counters "game_bytes", "blink_bytes",
// "first_frame"). It knows nothing of the game: it is handed each frame's
// cells as the terminal shows them.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <benchmark/benchmark.h>

#include "bench/game_frames.h"
#include "console/cp437.h"
#include "frontends/terminal/vt_renderer.h"

namespace {

using gd::bench::Frame;
using gd::term::VtRenderer;

// Counts what curses writes for each frame, into a scratch file.
class CursesCounter {
 public:
  CursesCounter() {
    setlocale(LC_ALL, "C.UTF-8");
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    use_env(TRUE);
    out_ = std::tmpfile();
    in_ = std::fopen("/dev/null", "r");
    if (out_ == nullptr || in_ == nullptr) throw std::runtime_error("no scratch file");
    char type[] = "xterm-256color";
    screen_ = newterm(type, out_, in_);
    if (screen_ == nullptr) throw std::runtime_error("curses cannot start");
    start_color();
    // One pair per PC foreground and background, as ANSI colours; white on
    // black is the terminal's own pair 0.
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        init_pair(static_cast<short>(pairOf(fg, bg)), static_cast<short>(gd::term::kAnsiForPc[fg]),
                  static_cast<short>(gd::term::kAnsiForPc[bg]));
      }
    }
    curs_set(0);
    leaveok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    std::fflush(out_);
    base_ = std::ftell(out_);
  }
  ~CursesCounter() {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
  }

  // The bytes written to show this frame.
  long draw(const Frame& f) {
    for (int row = 0; row < gd::TextScreen::kRows; ++row) {
      for (int col = 0; col < gd::TextScreen::kCols; ++col) {
        const gd::Cell& cell = f.cells[static_cast<std::size_t>(row * gd::TextScreen::kCols + col)];
        const VtRenderer::Shown s = VtRenderer::shown(cell, f.blinkOn);
        const int fg = s.fg == VtRenderer::kAnyInk ? 7 : s.fg;
        const short pair = fg == 7 && s.bg == 0 ? 0 : static_cast<short>(pairOf(fg, s.bg));
        wchar_t text[2] = {static_cast<wchar_t>(gd::cp437::toUnicode(s.ch)), L'\0'};
        cchar_t cc;
        setcchar(&cc, text, A_NORMAL, pair, nullptr);
        mvadd_wch(row, col, &cc);
      }
    }
    refresh();
    std::fflush(out_);
    const long now = std::ftell(out_);
    const long bytes = now - base_;
    base_ = now;
    return bytes;
  }

 private:
  static int pairOf(int fg, int bg) { return 1 + fg * 8 + bg; }
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  long base_ = 0;
};

const std::vector<Frame>& wholeGame() {
  static const std::vector<Frame> frames =
      gd::bench::gameFrames(GLIMMER_SOURCE_DIR "/tests/scripts/session_whole_game.keys");
  return frames;
}

const std::vector<Frame>& longGame() {
  static const std::vector<Frame> frames = [] {
    std::istringstream script(gd::bench::longGameScript());
    return gd::bench::gameFrames(script);
  }();
  return frames;
}

void BM_CursesGame(benchmark::State& state, const std::vector<Frame>& (*game)()) {
  const auto& frames = game();
  long total = 0, blink = 0, first = 0;
  for (auto _ : state) {
    CursesCounter curses;
    total = blink = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const long bytes = curses.draw(frames[i]);
      total += bytes;
      if (i == 0) first = bytes;
      if (i > 0 && frames[i].cells == frames[i - 1].cells) blink += bytes;
    }
  }
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["game_bytes"] = static_cast<double>(total);
  state.counters["blink_bytes"] = static_cast<double>(blink);
  state.counters["first_frame"] = static_cast<double>(first);
}
BENCHMARK_CAPTURE(BM_CursesGame, session_whole_game_16colours, wholeGame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_CursesGame, long_game_16colours, longGame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
