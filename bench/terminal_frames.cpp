// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes the terminal renderer writes per frame, for the frames play is made
// of, in both colour modes (counter "bytes"), and the time to make a frame;
// and the bytes of every frame of a real game played from a key script
// (counters "game_bytes", "blink_bytes" for the frames where only the blink
// phase changed, "first_frame"). With GLIMMER_TERMINAL_DUMP=<folder> set,
// each whole game's byte stream is also written there, one file per game and
// colour mode, so two builds of the renderer can be compared byte for byte.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/game_frames.h"
#include "console/text_screen.h"
#include "frontends/terminal/vt_renderer.h"

namespace {

using gd::TextScreen;
using gd::term::ColorMode;
using gd::term::CursorView;
using gd::term::VtRenderer;

// The terminal is exactly as wide as the screen.
constexpr int kTermCols = TextScreen::kCols;

void put(TextScreen& s, int row, int col, uint8_t code) {
  s.locate(row, col);
  s.print(std::string(1, static_cast<char>(code)));
}

// The game screen as play shows it: status lines, gauges, pods, the ship.
void drawGame(TextScreen& s) {
  s.setColor(7, 0);
  s.clear();
  s.locate(24, 1);
  s.print("SCORE =  1230");
  s.locate(24, 39);
  s.print("FUEL -");
  for (int c = 45; c <= 79; ++c) put(s, 24, c, 220);
  s.locate(25, 39);
  s.print("AMMO -");
  for (int c = 45; c <= 79; ++c) put(s, 25, c, 179);
  const int pods[][4] = {{5, 10, 15, 14}, {8, 50, 206, 12}, {12, 69, 21, 11}, {3, 33, 216, 13}};
  for (const auto& p : pods) {
    s.setColor(p[3], 0);
    put(s, p[0], p[1], static_cast<uint8_t>(p[2]));
  }
  s.setColor(7, 0);
  put(s, 23, 40, 1);
}

enum class Scenario { Unchanged, ShipStep, ShotFlight, ScoreNumber, FullRepaint };

void step(TextScreen& s, Scenario sc, int i) {
  switch (sc) {
    case Scenario::Unchanged:
      break;
    case Scenario::ShipStep: {
      // Back and forth between columns 40 and 41.
      const int from = 40 + (i % 2);
      const int to = 40 + ((i + 1) % 2);
      put(s, 23, from, 32);
      put(s, 23, to, 1);
      break;
    }
    case Scenario::ShotFlight: {
      const int row = 22 - (i % 21);
      if (row < 22) put(s, row + 1, 20, 32);
      else put(s, 1, 20, 32);
      put(s, row, 20, 179);
      break;
    }
    case Scenario::ScoreNumber:
      s.locate(24, 9);
      s.printNumber(static_cast<int16_t>(1230 + 10 * (i % 1000)));
      break;
    case Scenario::FullRepaint:
      break;
  }
}

void BM_Frame(benchmark::State& state, Scenario sc, ColorMode mode) {
  TextScreen screen;
  drawGame(screen);
  VtRenderer renderer(mode);
  renderer.setOrigin(0, 0, kTermCols);
  renderer.setSyncOutput(true);
  std::string out;
  renderer.frame(screen.cells(), true, CursorView{}, out);
  // Settle the scenario's first step so every measured frame is alike.
  step(screen, sc, 0);
  out.clear();
  renderer.frame(screen.cells(), true, CursorView{}, out);
  int i = 1;
  std::size_t bytes = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    step(screen, sc, i++);
    if (sc == Scenario::FullRepaint) renderer.invalidate();
    out.clear();
    renderer.frame(screen.cells(), true, CursorView{}, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    ++frames;
  }
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}

#define FRAME_BENCH(name, sc)                                                              \
  BENCHMARK_CAPTURE(BM_Frame, name##_16colours, Scenario::sc, ColorMode::Ansi16);          \
  BENCHMARK_CAPTURE(BM_Frame, name##_24bit, Scenario::sc, ColorMode::TrueColor)

const std::vector<gd::bench::Frame>& wholeGame() {
  static const std::vector<gd::bench::Frame> frames =
      gd::bench::gameFrames(GLIMMER_SOURCE_DIR "/tests/scripts/session_whole_game.keys");
  return frames;
}

const std::vector<gd::bench::Frame>& longGame() {
  static const std::vector<gd::bench::Frame> frames = [] {
    std::istringstream script(gd::bench::longGameScript());
    return gd::bench::gameFrames(script);
  }();
  return frames;
}

void BM_WholeGame(benchmark::State& state, const std::vector<gd::bench::Frame>& (*game)(), ColorMode mode,
                  const char* tag) {
  const auto& frames = game();
  std::size_t total = 0, blink = 0, first = 0;
  if (const char* folder = std::getenv("GLIMMER_TERMINAL_DUMP")) {
    VtRenderer renderer(mode);
    renderer.setOrigin(0, 0, kTermCols);
    renderer.setSyncOutput(true);
    std::ofstream file(std::string(folder) + "/" + tag + ".bytes", std::ios::binary);
    std::string out;
    for (const auto& f : frames) renderer.frame(f.cells, f.blinkOn, CursorView{}, out);
    file << out;
    if (!file.flush()) state.SkipWithError("the dump could not be written");
  }
  for (auto _ : state) {
    VtRenderer renderer(mode);
    renderer.setOrigin(0, 0, kTermCols);
    renderer.setSyncOutput(true);
    total = blink = 0;
    std::string out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      out.clear();
      renderer.frame(frames[i].cells, frames[i].blinkOn, CursorView{}, out);
      total += out.size();
      if (i == 0) first = out.size();
      if (i > 0 && frames[i].cells == frames[i - 1].cells) blink += out.size();
    }
  }
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["game_bytes"] = static_cast<double>(total);
  state.counters["blink_bytes"] = static_cast<double>(blink);
  state.counters["first_frame"] = static_cast<double>(first);
}
BENCHMARK_CAPTURE(BM_WholeGame, session_whole_game_16colours, wholeGame, ColorMode::Ansi16, "session_whole_game_16colours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeGame, session_whole_game_24bit, wholeGame, ColorMode::TrueColor, "session_whole_game_24bit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeGame, long_game_16colours, longGame, ColorMode::Ansi16, "long_game_16colours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeGame, long_game_24bit, longGame, ColorMode::TrueColor, "long_game_24bit")->Unit(benchmark::kMillisecond);

FRAME_BENCH(unchanged, Unchanged);
FRAME_BENCH(ship_step, ShipStep);
FRAME_BENCH(shot_flight, ShotFlight);
FRAME_BENCH(status_number, ScoreNumber);
FRAME_BENCH(full_repaint, FullRepaint);

}  // namespace

BENCHMARK_MAIN();
