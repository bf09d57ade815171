// SPDX-License-Identifier: GPL-3.0-or-later
// The console calls the game makes most often: every pass locates and prints
// single cells, reads cells back for collisions and polls the keyboard.
#include <benchmark/benchmark.h>

#include "console/numbers.h"
#include "console/random.h"
#include "support/test_console.h"

namespace {

using gd::test::TestConsole;

// Column walks 1 through 79 and wraps, since col % 79 + 1 takes 79 back to 1 (78 gives 79).
void BM_LocatePrintOneCell(benchmark::State& state) {
  TestConsole con;
  int col = 1;
  for (auto _ : state) {
    con.screen.locate(12, col);
    con.screen.print("\xB3");
    col = col % 79 + 1;
  }
}
BENCHMARK(BM_LocatePrintOneCell);

// Column walks all 80 columns of row 12: col % 80 + 1 takes 80 back to 1.
void BM_CellChar(benchmark::State& state) {
  TestConsole con;
  int col = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(con.screen.cellChar(12, col));
    col = col % 80 + 1;
  }
}
BENCHMARK(BM_CellChar);

void BM_PrintScore(benchmark::State& state) {
  TestConsole con;
  // Score rises by 10 each pass, so each call prints a different value at the same cell.
  float score = 0;
  for (auto _ : state) {
    con.screen.locate(24, 9);
    con.screen.printNumber(score);
    score += 10;
  }
}
BENCHMARK(BM_PrintScore);

void BM_FormatSingle(benchmark::State& state) {
  // Multiplying by 1.0001 each pass makes every call format a different value.
  float v = 1.0f / 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gd::formatNumber(v));
    v *= 1.0001f;
  }
}
BENCHMARK(BM_FormatSingle);

void BM_ScrollingPrintLine(benchmark::State& state) {
  TestConsole con;
  // Located once, before the loop; each printLine then goes on from wherever the previous one left
  // the cursor.
  con.screen.locate(24, 1);
  for (auto _ : state) con.screen.printLine("A LINE OF TEXT THAT SCROLLS THE SCREEN");
}
BENCHMARK(BM_ScrollingPrintLine);

void BM_PollNothingWaiting(benchmark::State& state) {
  TestConsole con;
  for (auto _ : state) {
    // One idle entry is queued for each poll the loop makes.
    con.host.keys.push_back(gd::test::ScriptedHost::idle());
    benchmark::DoNotOptimize(con.keyboard.poll());
  }
}
BENCHMARK(BM_PollNothingWaiting);

void BM_RandomNext(benchmark::State& state) {
  gd::Random r;
  for (auto _ : state) benchmark::DoNotOptimize(r.next());
}
BENCHMARK(BM_RandomNext);

}  // namespace
BENCHMARK_MAIN();
