// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/stored_numbers.h"

#include <bit>
#include <cmath>

#include "console/errors.h"

namespace gd {

namespace {

std::string tooFew(const char* operation, std::size_t size) {
  std::string where(operation);
  where += " of ";
  where += std::to_string(size);
  where += " bytes";
  return where;
}

std::string storedReal(bool negative, uint32_t exponent, uint32_t mantissa) {
  return std::string{static_cast<char>(mantissa & 0xFF), static_cast<char>((mantissa >> 8) & 0xFF),
                     static_cast<char>(((mantissa >> 16) & 0x7F) | (negative ? 0x80 : 0)),
                     static_cast<char>(exponent)};
}

}  // namespace

std::string packSingle(float value) {
  // The same 23-bit fraction as the host's single; the exponent byte is the
  // IEEE biased exponent plus 2.
  const auto bits = std::bit_cast<uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const uint32_t biased = (bits >> 23) & 0xFF;
  const uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 255 && fraction != 0) return std::string(4, '\0');  // NaN: nothing to keep
  if (biased >= 254) {
    // 2^127 and above (and infinity) have no stored form: keep the largest
    // one, about 1.7E+38, with the sign.
    return storedReal(negative, 255, 0x7FFFFF);
  }
  if (biased >= 1) return storedReal(negative, biased + 2, fraction);
  if (fraction == 0) return std::string(4, '\0');
  // A subnormal single: the stored form reaches down to 2^-128 with a full
  // mantissa; smaller magnitudes are stored as zero.
  const int top = std::bit_width(fraction) - 1;  // value = 2^(top - 149) * (1 + rest)
  if (top < 21) return std::string(4, '\0');
  const uint32_t mantissa = (fraction - (1u << top)) << (23 - top);
  return storedReal(negative, static_cast<uint32_t>(top - 20), mantissa);
}

float unpackSingle(std::string_view bytes) {
  if (bytes.size() < 4) illegalFunctionCall(tooFew("unpackSingle", bytes.size()));
  const auto b = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
  const uint32_t e = b(3);
  if (e == 0) return 0.0f;
  const uint32_t m = b(0) | (b(1) << 8) | ((b(2) & 0x7F) << 16);
  const uint32_t sign = b(2) & 0x80 ? 0x80000000u : 0;
  // The largest stored exponent is the host's 253, so no bytes give an
  // infinity or a NaN.
  if (e >= 3) return std::bit_cast<float>(sign | ((e - 2) << 23) | m);
  // Exponents 1 and 2 lie below the normal singles: the nearest subnormal.
  const auto v = static_cast<float>(std::ldexp(1.0 + m / 8388608.0, static_cast<int>(e) - 129));
  return sign != 0 ? -v : v;
}

double unpackSingleExact(std::string_view bytes) {
  if (bytes.size() < 4) illegalFunctionCall(tooFew("unpackSingleExact", bytes.size()));
  const auto b = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
  const int e = static_cast<int>(b(3));
  if (e == 0) return 0.0;
  const uint32_t m = b(0) | (b(1) << 8) | ((b(2) & 0x7F) << 16);
  const double v = std::ldexp(1.0 + m / 8388608.0, e - 129);
  return (b(2) & 0x80) != 0 ? -v : v;
}

int16_t unpackInt16(std::string_view bytes) {
  if (bytes.size() < 2) illegalFunctionCall(tooFew("unpackInt16", bytes.size()));
  const auto lo = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]));
  const auto hi = static_cast<uint16_t>(static_cast<uint8_t>(bytes[1]));
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

}  // namespace gd
