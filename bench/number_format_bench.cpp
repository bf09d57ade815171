// SPDX-License-Identifier: GPL-3.0-or-later
// Formatting singles for the screen: the whole-number way against printf's
// exact expansion. With --check-every N (N >= 1) it compares both ways on
// every Nth of the 2^32 bit patterns of a single (N = 1: all of them; some
// hours of CPU) instead, on every core, and exits 1 on a difference.
// --check-whole compares every pattern the whole-number way takes (whole
// values below 2^63, some 700 million; every other value takes printf's way
// in both).
#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "console/numbers.h"

namespace {

void BM_FormatScore(benchmark::State& state) {
  float score = 12345;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gd::formatNumber(score));
    score += 10;
  }
}
BENCHMARK(BM_FormatScore);

void BM_FormatScoreByPrintf(benchmark::State& state) {
  double score = 12345;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gd::formatNumberByPrintf(score));
    score += 10;
  }
}
BENCHMARK(BM_FormatScoreByPrintf);

int checkEvery(std::uint64_t stride, bool wholeOnly) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::uint64_t> checked{0}, differ{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (std::uint64_t bits = t * stride; bits < (1ULL << 32); bits += stride * threads) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (!std::isfinite(f)) continue;
        if (wholeOnly && !(std::fabs(f) < 0x1p63f && f == std::trunc(f))) continue;
        if (gd::formatNumber(f) != gd::formatNumberByPrintf(f)) {
          if (differ.fetch_add(1) == 0) std::fprintf(stderr, "differ at bits %08llx\n", (unsigned long long)bits);
        }
        checked.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (std::thread& th : pool) th.join();
  std::printf("checked %llu finite singles (every %llu-th bit pattern%s): %llu differ\n",
              (unsigned long long)checked.load(), (unsigned long long)stride,
              wholeOnly ? " of a whole value below 2^63" : "", (unsigned long long)differ.load());
  return differ.load() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--check-every") == 0) {
      const unsigned long long stride = std::strtoull(argv[i + 1], nullptr, 10);
      if (stride == 0) return 2;
      return checkEvery(stride, false);
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check-whole") == 0) return checkEvery(1, true);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
