// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes the terminal is sent, built in plain memory (no allocation), so
// that the signal-time restore can use them too: decimal numbers, colours as
// SGR sequences, and each code's glyph in UTF-8.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace gd::term {

enum class ColorMode { Ansi16, TrueColor };

// The ANSI colour (0..15) that stands for each PC colour.
extern const std::array<uint8_t, 16> kAnsiForPc;

// Copies a NUL-terminated text to `out` without its NUL; returns its length.
std::size_t putText(char* out, const char* text);
// Writes `value` in decimal to `out` (at most 10 bytes); returns the length.
std::size_t putDecimal(char* out, unsigned value);

// Appends to `out` (at most 40 bytes) the SGR sequence that sets a foreground
// and/or background PC colour; -1 leaves that side alone. Returns the length.
std::size_t writeSgr(char* out, int fg, int bg, ColorMode mode);

// True for the codes whose glyph has no ink (blank and code 255).
inline bool inkless(uint8_t ch) { return ch == 32 || ch == 255; }

// The UTF-8 bytes of each code's glyph (from the shared code-page-437 table),
// as plain memory that a signal handler may read. Built on first use; the
// renderer's constructor makes sure that has happened.
struct GlyphBytes {
  char bytes[256][4];
  uint8_t length[256];
};
const GlyphBytes& glyphBytes();

}  // namespace gd::term
