// SPDX-License-Identifier: GPL-3.0-or-later
// The window front end's costs: drawing the cell store into a picture, one
// frame through SDL (SDL's dummy driver and its window surface) where every
// cell changes and where a few do (as in a pass of play), in the default font
// at 4:3, and writing a screenshot. A rank screen's flashing asks for a frame every
// 8 ms.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "frontends/picture/builtin_fonts.h"
#include "frontends/picture/png_file.h"
#include "frontends/picture/rasterizer.h"
#include "frontends/window/window_host.h"
#include "support/test_console.h"

namespace {

using namespace gd;
using namespace gd::window;
using namespace gd::picture;

const GlyphFont& font() { return builtinFont(kDefaultFont); }

// A busy screen: every cell a different glyph and colour.
void fill(TextScreen& screen) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      screen.setColor((row + col) % 32, row % 8);
      screen.putChar(row, col, static_cast<uint8_t>(row * 80 + col));
    }
  }
}

void BM_RasterizeScreen(benchmark::State& state) {
  TextScreen screen;
  fill(screen);
  Image image;
  bool blink = true;
  for (auto _ : state) {
    rasterize(screen.cells(), font(), blink, CursorMark{}, image);
    benchmark::DoNotOptimize(image.rgb.data());
    blink = !blink;
  }
}
BENCHMARK(BM_RasterizeScreen)->Unit(benchmark::kMicrosecond);

void BM_VisibleBlinkScan(benchmark::State& state) {
  TextScreen screen;  // nothing blinks: the whole screen is looked at
  for (auto _ : state) benchmark::DoNotOptimize(hasVisibleBlink(screen.cells(), font()));
}
BENCHMARK(BM_VisibleBlinkScan)->Unit(benchmark::kMicrosecond);

// `changes` cells change between frames: all of them (a flash), or a few
// scattered ones (a pass of play moves a ship, a shot and some raiders).
void frameThroughSdl(benchmark::State& state, bool flash) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  test::SilentSpeaker speaker;
  WindowOptions options;
  options.frameInterval = std::chrono::microseconds(0);
  WindowHost host(font(), options);
  Machine machine(host, test::standInSpeaker(speaker));
  TextScreen& screen = machine.screen();
  Keyboard& keyboard = machine.keyboard();
  std::string error;
  if (!host.open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  fill(screen);
  int bg = 0;
  int step = 0;
  for (auto _ : state) {
    if (flash) {
      screen.setColor(7, bg);
      screen.clear();  // every cell changes
      bg = (bg + 1) % 8;
    } else {
      for (int i = 0; i < 12; ++i) {
        const int cell = (step * 12 + i) * 167 % (TextScreen::kRows * TextScreen::kCols);
        screen.putChar(cell / TextScreen::kCols + 1, cell % TextScreen::kCols + 1,
                       static_cast<uint8_t>('A' + (step + i) % 26));
      }
      ++step;
    }
    host.fetchKeys(keyboard, false);
  }
  state.counters["frames"] = static_cast<double>(host.framesRendered());
  state.counters["cells/frame"] =
      static_cast<double>(host.cellsRendered()) / static_cast<double>(std::max<uint64_t>(1, host.framesRendered()));
}

void BM_FrameThroughSdl(benchmark::State& state) { frameThroughSdl(state, true); }
BENCHMARK(BM_FrameThroughSdl)->Unit(benchmark::kMicrosecond);

void BM_FewCellsThroughSdl(benchmark::State& state) { frameThroughSdl(state, false); }
BENCHMARK(BM_FewCellsThroughSdl)->Unit(benchmark::kMicrosecond);

void BM_WriteScreenshot(benchmark::State& state) {
  TextScreen screen;
  fill(screen);
  Image image;
  rasterize(screen.cells(), font(), true, CursorMark{}, image);
  test::TempDir dir;
  const std::string path = (dir.path / "shot.png").string();
  for (auto _ : state) writePng(image, path);
}
BENCHMARK(BM_WriteScreenshot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
