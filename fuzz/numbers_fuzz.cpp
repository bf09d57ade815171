// SPDX-License-Identifier: GPL-3.0-or-later
// Number conversions on arbitrary 4 bytes, read both as a stored real and as
// the host's single. A stored real always gives a finite value that packs back
// to the same bytes (or the same value where the bytes lie below the normal
// singles); a host single packs to a stored real that reads back as the same
// value, the largest stored value or zero; the screen text of every finite
// value is the screen number format, within half a unit of its seventh digit;
// printNumber writes that text and a space; the faster way for whole
// numbers prints what printf's exact expansion gives.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "console/errors.h"
#include "console/numbers.h"
#include "console/stored_numbers.h"
#include "console/text_screen.h"
#include "harness.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks `text` against the screen number format for the finite single `v`.
void checkText(const std::string& text, float v) {
  const std::string what = text + " for " + std::to_string(v);
  FUZZ_CHECK(text.size() >= 2 && text[0] == (v < 0 ? '-' : ' '), what);
  const std::string body = text.substr(1);
  if (v == 0) {
    FUZZ_CHECK(body == "0", what);
    return;
  }
  // Split the body: mantissa digits around an optional point, then "E+dd".
  const std::size_t ePos = body.find('E');
  const std::string mant = body.substr(0, ePos);
  const std::size_t point = mant.find('.');
  const std::string whole = mant.substr(0, point);
  const std::string frac = point == std::string::npos ? "" : mant.substr(point + 1);
  for (char c : whole + frac) FUZZ_CHECK(isDigit(c), what);
  FUZZ_CHECK(point == std::string::npos || (!frac.empty() && frac.back() != '0'), what);
  FUZZ_CHECK(whole.empty() || whole[0] != '0', what);  // ".05", never "0.05"

  // The significant digits, the power of ten of the first, and of the last.
  std::string digits = whole + frac;
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  FUZZ_CHECK(!digits.empty(), what);
  int first = whole.empty() ? -static_cast<int>(lead) - 1 : static_cast<int>(whole.size()) - 1;
  if (ePos != std::string::npos) {
    const std::string exp = body.substr(ePos + 1);
    FUZZ_CHECK(exp.size() == 3 && (exp[0] == '+' || exp[0] == '-') && isDigit(exp[1]) && isDigit(exp[2]), what);
    FUZZ_CHECK(whole.size() == 1, what);
    first = std::atoi(exp.c_str());
  }
  std::string kept = digits;
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  const int n = static_cast<int>(kept.size());
  const int last = first - n + 1;
  FUZZ_CHECK(n <= 7, what);
  // Plain notation exactly where the format asks for it.
  const bool plain = last >= -7 && n + last <= 7;
  FUZZ_CHECK(plain == (ePos == std::string::npos), what);
  // Within half a unit of the seventh significant digit (exact ties occur,
  // so allow for the double nearest the text).
  const double shown = std::strtod(body.c_str(), nullptr);
  const double half = 0.5 * std::pow(10.0, first - 6);
  const double slack = 4 * std::numeric_limits<double>::epsilon() * shown;
  FUZZ_CHECK(std::fabs(shown - std::fabs(static_cast<double>(v))) <= half + slack, what);
}

void checkPrinted(float v, const std::string& text) {
  gd::TextScreen screen;
  screen.printNumber(v);
  std::string row;
  for (std::size_t c = 1; c <= text.size() + 1; ++c) row += static_cast<char>(screen.cell(1, static_cast<int>(c)).ch);
  FUZZ_CHECK(row == text + " ", row);
  FUZZ_CHECK(screen.row() == 1 && screen.col() == static_cast<int>(text.size()) + 2, row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string b(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4));
  b.resize(4, '\0');
  const auto byte = [&](int i) { return static_cast<uint8_t>(b[i]); };

  // As a stored real.
  const float v = gd::unpackSingle(b);
  FUZZ_CHECK(std::isfinite(v), gd::fuzz::hex(b));
  if (byte(3) == 0) {
    FUZZ_CHECK(v == 0 && !std::signbit(v), gd::fuzz::hex(b));
  } else {
    FUZZ_CHECK(v != 0 && std::signbit(v) == ((byte(2) & 0x80) != 0), gd::fuzz::hex(b));
    if (byte(3) >= 3) {
      FUZZ_CHECK(gd::packSingle(v) == b, gd::fuzz::hex(b) + "packs as " + gd::fuzz::hex(gd::packSingle(v)));
    } else {
      FUZZ_CHECK(gd::unpackSingle(gd::packSingle(v)) == v, gd::fuzz::hex(b));
    }
  }
  const std::string text = gd::formatNumber(v);
  checkText(text, v);
  checkPrinted(v, text);

  // As the host's single.
  float x;
  std::memcpy(&x, b.data(), sizeof x);
  const float back = gd::unpackSingle(gd::packSingle(x));
  FUZZ_CHECK(std::isfinite(back), gd::fuzz::hex(b));
  if (std::isnan(x)) {
    FUZZ_CHECK(back == 0, gd::fuzz::hex(b));
  } else if (std::fabs(x) >= 0x1p127f) {
    FUZZ_CHECK(std::fabs(back) == 0x1.fffffep126f && std::signbit(back) == std::signbit(x), gd::fuzz::hex(b));
  } else if (std::fpclassify(x) == FP_SUBNORMAL) {
    FUZZ_CHECK(back == x || back == 0, gd::fuzz::hex(b));
  } else {
    FUZZ_CHECK(back == x, gd::fuzz::hex(b));
  }
  if (std::isfinite(x)) {
    checkText(gd::formatNumber(x), x);
    // The whole-number way prints exactly as printf's exact expansion does.
    FUZZ_CHECK(gd::formatNumber(x) == gd::formatNumberByPrintf(x), gd::fuzz::hex(b));
  } else {
    bool overflow = false;
    try {
      gd::formatNumber(x);
    } catch (const gd::FatalError& e) {
      overflow = e.message == "Overflow";
    }
    FUZZ_CHECK(overflow, gd::fuzz::hex(b));
  }

  // As a 16-bit integer.
  const int16_t i = gd::unpackInt16(b);
  FUZZ_CHECK(i == static_cast<int16_t>(byte(0) | (byte(1) << 8)), gd::fuzz::hex(b));
  const std::string itext = gd::formatNumber(i);
  FUZZ_CHECK(itext == (i < 0 ? "-" : " ") + std::to_string(std::abs(static_cast<int>(i))), itext);
  return 0;
}
