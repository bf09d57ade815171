// SPDX-License-Identifier: GPL-3.0-or-later
// Formatting singles for the screen: the whole-number way against printf's
// exact expansion. With --check-every N (N >= 1) it compares both ways on
// every Nth of the 2^32 bit patterns of a single (N = 1: all of them; some
// hours of CPU) instead, on every core, and exits 1 on a difference.
// --check-whole [FROM TO] compares every pattern the whole-number way takes:
// the whole values below 2^63 of either sign, some 690 million; every other
// value takes printf's way in both. They are enumerated directly by biased
// exponent (127 is 1..2, 189 is 2^62..2^63), FROM..TO-1, 127..190 without
// the range, so that the run can be split into pieces.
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

int checkEvery(std::uint64_t stride) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::uint64_t> checked{0}, differ{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (std::uint64_t bits = t * stride; bits < (1ULL << 32); bits += stride * threads) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (!std::isfinite(f)) continue;
        if (gd::formatNumber(f) != gd::formatNumberByPrintf(f)) {
          if (differ.fetch_add(1) == 0) std::fprintf(stderr, "differ at bits %08llx\n", (unsigned long long)bits);
        }
        checked.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (std::thread& th : pool) th.join();
  std::printf("checked %llu finite singles (every %llu-th bit pattern): %llu differ\n",
              (unsigned long long)checked.load(), (unsigned long long)stride, (unsigned long long)differ.load());
  return differ.load() == 0 ? 0 : 1;
}

// Every single of biased exponent `e` (127 <= e < 190) that is whole: below
// 2^23 the low 150 - e bits of the mantissa are zero, above every mantissa.
int checkWhole(unsigned firstExponent, unsigned endExponent) {
  if (firstExponent < 127 || endExponent > 190 || firstExponent >= endExponent) return 2;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::uint64_t> checked{0}, differ{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      std::uint64_t mine = 0;
      for (std::uint32_t e = firstExponent; e < endExponent; ++e) {
        const std::uint32_t step = e < 150 ? 1u << (150 - e) : 1u;
        for (std::uint32_t m = t * step; m < (1u << 23); m += step * threads) {
          for (std::uint32_t sign : {0u, 0x80000000u}) {
            const std::uint32_t bits = sign | e << 23 | m;
            const float f = std::bit_cast<float>(bits);
            if (gd::formatNumber(f) != gd::formatNumberByPrintf(f) && differ.fetch_add(1) == 0) {
              std::fprintf(stderr, "differ at bits %08x\n", bits);
            }
            ++mine;
          }
        }
      }
      checked.fetch_add(mine);
    });
  }
  for (std::thread& th : pool) th.join();
  std::printf("biased exponents %u..%u: checked %llu whole singles: %llu differ\n", firstExponent, endExponent - 1,
              (unsigned long long)checked.load(), (unsigned long long)differ.load());
  return differ.load() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--check-every") == 0) {
      const unsigned long long stride = std::strtoull(argv[i + 1], nullptr, 10);
      if (stride == 0) return 2;
      return checkEvery(stride);
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check-whole") != 0) continue;
    if (i + 2 < argc) {
      return checkWhole(static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10)),
                        static_cast<unsigned>(std::strtoul(argv[i + 2], nullptr, 10)));
    }
    return checkWhole(127, 190);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
