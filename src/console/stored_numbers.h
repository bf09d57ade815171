// SPDX-License-Identifier: GPL-3.0-or-later
// The forms numbers are stored in inside record files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace gd {

// Stored forms: a 4-byte real (mantissa little-endian, sign in bit 7 of byte 2,
// exponent byte last, 0 meaning zero) and a 2-byte integer, low byte first.
std::string packSingle(float value);
float unpackSingle(std::string_view bytes);
// The exact value of a stored real. Exponent bytes 1 and 2 give values below
// the host's normal singles, with more bits than unpackSingle's result holds.
double unpackSingleExact(std::string_view bytes);
int16_t unpackInt16(std::string_view bytes);

}  // namespace gd
