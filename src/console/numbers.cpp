// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "console/errors.h"

namespace gd {

int16_t nearestInt(float x) {
  // roundf rounds halves away from zero, which is the rule wanted here.
  const float r = std::round(x);
  if (!(r >= -32768.0f && r <= 32767.0f)) throw FatalError{"Overflow"};
  return static_cast<int16_t>(r);
}

float wholePart(float x) { return std::trunc(x); }

std::string formatNumber(int16_t value) {
  const int v = value;
  std::string text(1, v < 0 ? '-' : ' ');
  return text.append(std::to_string(v < 0 ? -v : v));
}

namespace {

// The significant digits of |x| (at most 7, no trailing zeros) and the power
// of ten of the last one, from the exact decimal expansion of the single.
struct Digits {
  std::string d;
  int e = 0;
};

// Every digit of |x|'s exact decimal expansion up to at least the 8th, and
// the power of ten of the first. Every single has a finite expansion of at
// most ~110 significant digits; glibc prints it exactly.
void allDigitsByPrintf(double x, std::string& all, int& firstPower) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%.150e", std::fabs(x));
  const char* p = buf;
  for (; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') all.push_back(*p);
  }
  firstPower = std::atoi(p + 1);
}

// The same for a whole |x| below 2^63 (every score, count and position the
// game prints), from its integer: some 40 times cheaper than printf.
bool allDigitsOfWhole(double x, std::string& all, int& firstPower) {
  const double a = std::fabs(x);
  if (!(a < 9223372036854775808.0) || a != std::trunc(a)) return false;
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(a));
  all.assign(buf, end);
  firstPower = static_cast<int>(all.size()) - 1;
  if (all.size() < 8) all.append(8 - all.size(), '0');
  return true;
}

// The significant digits of |x| (at most 7, no trailing zeros) and the power
// of ten of the last one: the first 7 digits of the exact expansion, rounded
// half up by the 8th alone.
Digits sevenDigits(double x, bool printfOnly) {
  std::string all;
  int firstPower = 0;
  if (printfOnly || !allDigitsOfWhole(x, all, firstPower)) allDigitsByPrintf(x, all, firstPower);

  std::string kept = all.substr(0, 7);
  if (all[7] >= '5') {
    // Round half up in the 7th place; a carry through all nines gives 1 and
    // one more power of ten.
    int i = 6;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i < 0) {
      kept = "1000000";
      ++firstPower;
    } else {
      ++kept[i];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  return Digits{kept, firstPower - static_cast<int>(kept.size()) + 1};
}

std::string formatSingle(double value, bool printfOnly) {
  // Values beyond the single range only come from arithmetic the game never
  // does; they end the run rather than print as garbage.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) throw FatalError{"Overflow"};
  if (value == 0.0f) return " 0";
  const std::string sign = value < 0 ? "-" : " ";
  const Digits dg = sevenDigits(value, printfOnly);
  const int n = static_cast<int>(dg.d.size());
  const int e = dg.e;

  if (e >= -7 && n + e <= 7) {
    if (e >= 0) return std::string(sign).append(dg.d).append(static_cast<size_t>(e), '0');
    if (n + e > 0) {
      std::string text = sign;
      text.append(dg.d, 0, static_cast<size_t>(n + e)).append(".").append(dg.d, static_cast<size_t>(n + e));
      return text;
    }
    // No "0" before the point: .05, not 0.05.
    std::string text = std::string(sign).append(".");
    return text.append(static_cast<size_t>(-(n + e)), '0').append(dg.d);
  }

  const int power = e + n - 1;
  std::string text = std::string(sign).append(dg.d, 0, 1);
  if (n > 1) text.append(".").append(dg.d, 1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "E%c%02d", power < 0 ? '-' : '+', power < 0 ? -power : power);
  return text.append(exp);
}

}  // namespace

std::string formatNumber(float value) { return formatNumber(static_cast<double>(value)); }

std::string formatNumber(double value) { return formatSingle(value, false); }

std::string formatNumberByPrintf(double value) { return formatSingle(value, true); }

}  // namespace gd
