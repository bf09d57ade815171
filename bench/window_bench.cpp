// The window front end's costs: drawing the cell store into a picture, one
// whole frame through SDL (SDL's dummy driver with its software renderer, the
// slowest path a frame can take), loading the font, and writing a screenshot.
// A rank screen's flashing asks for a frame every 8 ms.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "frontends/picture/glyph_font.h"
#include "frontends/window/png_file.h"
#include "frontends/picture/rasterizer.h"
#include "frontends/window/window_host.h"
#include "support/test_console.h"

namespace {

using namespace gd;
using namespace gd::window;
using namespace gd::picture;

const GlyphFont& font() {
  static const GlyphFont f = GlyphFont::load(GlyphFont::kDefaultPath);
  return f;
}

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

void BM_FrameThroughSdl(benchmark::State& state) {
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
  for (auto _ : state) {
    screen.setColor(7, bg);
    screen.clear();  // a flash: every cell changes
    host.fetchKeys(keyboard, false);
    bg = (bg + 1) % 8;
  }
  state.counters["frames"] = static_cast<double>(host.framesRendered());
}
BENCHMARK(BM_FrameThroughSdl)->Unit(benchmark::kMicrosecond);

void BM_LoadFont(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GlyphFont::load(GlyphFont::kDefaultPath));
}
BENCHMARK(BM_LoadFont)->Unit(benchmark::kMillisecond)->Iterations(5);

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
