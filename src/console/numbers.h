// SPDX-License-Identifier: GPL-3.0-or-later
// The game's two kinds of number: 16-bit integers that wrap, and singles.
#pragma once
#include <cstdint>
#include <string>

namespace gd {

// Integer nearest to x, halves away from zero; outside -32768..32767 ends the
// program with "Overflow".
int16_t nearestInt(float x);

// x with its fraction dropped toward zero.
float wholePart(float x);

// 16-bit wrap-around arithmetic, for the places where the game's integers may wrap.
constexpr int16_t wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Screen number format without the trailing space: a sign position ("-" or " ")
// then the digits ("-3", " 2.5", " .05", " 1.234568E+08").
std::string formatNumber(int16_t value);
std::string formatNumber(float value);
// The same format for an exact value that a single may not hold: a stored
// real below the normal singles (see unpackSingleExact).
std::string formatNumber(double value);
// The same, always from printf's exact expansion: the reference the faster
// way for whole numbers is checked against (tests, tools/number_format_check).
std::string formatNumberByPrintf(double value);

}  // namespace gd
