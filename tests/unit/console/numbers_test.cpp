// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>
#include <limits>

#include "console/errors.h"
#include "console/numbers.h"
#include "console/random.h"

namespace gd {
namespace {

// Runs nearestInt on x and hands back the FatalError message it throws, or "no error" when it
// returns a value, so each overflow case reads as one string compare.
std::string overflowMessage(float x) {
  try {
    nearestInt(x);
  } catch (const FatalError& e) {
    return e.message;
  }
  return "no error";
}

// Computed inputs check rounding after float arithmetic: 20 * 0.98f + 1 lands near 20.6 and must
// give 21, not be truncated to 20.
TEST(NearestInt, RoundsHalvesAwayFromZero) {
  const struct {
    float x;
    int16_t want;
  } cases[] = {
      {2.5f, 3},          {-2.5f, -3},       {0.5f, 1},         {0.49f, 0},
      {-0.5f, -1},        {32767.4f, 32767}, {-32768.4f, -32768}, {80 * 0.99f + 1, 80},
      {20 * 0.98f + 1, 21}, {1.5f, 2},       {-1.4f, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(nearestInt(c.x), c.want) << c.x;
}

// The first two are just past the half-way points of the int16_t range; NaN and infinity must also
// end in "Overflow" rather than converting to some integer.
TEST(NearestInt, OutsideSixteenBitsIsOverflow) {
  for (float x : {32767.5f, -32768.5f, 1e9f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(overflowMessage(x), "Overflow") << x;
  }
}

// 0.9999f * 80 + 1 is about 80.992, so truncation toward zero gives 80, not the 81 that rounding
// would give.
TEST(WholePart, DropsFractionTowardZero) {
  EXPECT_EQ(wholePart(2.7f), 2.0f);
  EXPECT_EQ(wholePart(-2.7f), -2.0f);
  EXPECT_EQ(wholePart(80 * 0.99f + 1), 80.0f);
  EXPECT_EQ(wholePart(0.9999f * 80 + 1), 80.0f);
}

// Non-negative values print with a leading space where negatives carry the minus sign, so both
// take the same width.
TEST(FormatNumber, Integers) {
  const struct {
    int16_t v;
    const char* text;
  } cases[] = {{0, " 0"}, {7, " 7"}, {-3, "-3"}, {32767, " 32767"}, {-32768, "-32768"}};
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.v), c.text) << c.v;
}

// The leading zero before the point is dropped, seven significant digits are kept, and exponent
// form takes over at 10^7 or when the last digit would fall below 10^-7.
TEST(FormatNumber, Singles) {
  const struct {
    float v;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {-3.0f, "-3"},
      {100.0f, " 100"},
      {2.5f, " 2.5"},
      {0.05f, " .05"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {123456789.0f, " 1.234568E+08"},
      {1e-8f, " 1E-08"},        // 9.99999994E-09 carries up to a power of ten
      {-1e-8f, "-1E-08"},
      {0.01f, " .01"},          // 0.0099999998 carries to .01
      {1.0f / 3, " .3333333"},
      {2.0f / 3, " .6666667"},
      {0.099999994f, " 9.999999E-02"},  // last digit at 10^-8: exponent form
      {1e-7f, " .0000001"},  // last digit at 10^-7: still plain
      {1.5e-7f, " 1.5E-07"},
      {12345685.0f, " 1.234569E+07"},   // an exact tie rounds up, not to even
      {16777215.0f, " 1.677722E+07"},
      {1.7e38f, " 1.7E+38"},
      {-1.7e38f, "-1.7E+38"},
      {65536.0f, " 65536"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.v), c.text) << c.v;
}

TEST(FormatNumber, NonFiniteEndsWithOverflow) {
  EXPECT_THROW(formatNumber(std::numeric_limits<float>::infinity()), FatalError);
  EXPECT_THROW(formatNumber(std::numeric_limits<float>::quiet_NaN()), FatalError);
}

// Each call to next returns the new 24-bit state divided by 2^24, so the state can be read off the
// value.
TEST(Random, SequenceFromStartState) {
  Random r;
  EXPECT_EQ(r.state(), 5u);
  for (uint32_t want : {2814644u, 2987687u, 9123534u}) {
    EXPECT_EQ(r.next(), static_cast<float>(want) / 16777216.0f);
    EXPECT_EQ(r.state(), want);
  }
}

// -29990 as an unsigned 16-bit value is 0x8ADA; the seed puts it above the old state's low byte,
// so the fresh state keeps 0x05 and the used one keeps 0xCE from 9123534.
TEST(Random, SeedKeepsLowEightBits) {
  Random fresh;
  fresh.seed(-29990);
  EXPECT_EQ(fresh.state(), 0x8ADA05u);
  for (uint32_t want : {7496884u, 10436775u, 6174926u}) {
    EXPECT_EQ(fresh.next() * 16777216.0f, static_cast<float>(want));
  }

  Random used;
  for (int i = 0; i < 3; ++i) used.next();
  used.seed(-29990);
  EXPECT_EQ(used.state(), 0x8ADACEu);
  EXPECT_EQ(used.next() * 16777216.0f, 181849.0f);
}

// The largest 24-bit state is the worst case for reaching 1.0 after division by 2^24.
TEST(Random, ValuesStayBelowOne) {
  Random r;
  r.setState(0xFFFFFF);
  for (int i = 0; i < 100000; ++i) {
    const float v = r.next();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
}

}  // namespace
}  // namespace gd

namespace gd {
namespace {

// Whole numbers take a faster way than printf's exact expansion; both must
// print every single alike. A sample here: every whole number a score or a
// position takes, the edges of the seven-digit rounding, and bit patterns
// spread over the whole range (bench/number_format_bench --check-every 1
// compares all 2^32 of them).
TEST(FormatNumber, WholeNumbersPrintAsPrintfsExpansionDoes) {
  std::vector<float> values;
  for (int v = -2000; v <= 70000; ++v) values.push_back(static_cast<float>(v));
  // Each edge is tested with its negative and the float just below and just above it.
  for (float edge : {9999999.0f, 9999999.5f, 10000000.0f, 99999992.0f, 99999999.0f, 123456784.0f, 16777215.0f,
                     16777216.0f, 16777218.0f, 1e10f, 9.2233715e18f, 9.223372e18f, 1e19f, 3.4028235e38f}) {
    values.push_back(edge);
    values.push_back(-edge);
    values.push_back(std::nextafter(edge, 0.0f));
    values.push_back(std::nextafter(edge, std::numeric_limits<float>::infinity()));
  }
  // Stepping by 65521 takes about 65,500 bit patterns spread over every sign and exponent; NaNs
  // and infinities are skipped because only finite values are compared.
  for (std::uint64_t bits = 0; bits < (1ULL << 32); bits += 65521) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (std::isfinite(f)) values.push_back(f);
  }
  for (float v : values) {
    if (std::isfinite(v)) {
      ASSERT_EQ(formatNumber(v), formatNumberByPrintf(v)) << std::hexfloat << v;
    }
  }
  // These pin the printed text itself, so the check cannot pass with both formatters wrong in the
  // same way.
  EXPECT_EQ(formatNumber(123456784.0f), " 1.234568E+08");
  EXPECT_EQ(formatNumber(9999999.0f), " 9999999");
  // -99999999.0f is stored as -100000000, the nearest float, so it prints as a power of ten.
  EXPECT_EQ(formatNumber(-99999999.0f), "-1E+08");
}

}  // namespace
}  // namespace gd
