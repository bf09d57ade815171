// SPDX-License-Identifier: GPL-3.0-or-later
// The code-page-437 glyph table: one place, shared by every front end and by
// the screen dumps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gd::cp437 {

// Unicode code point shown for a character code (0 and 32 a space, 1..31 the
// pictographs, 127 a house, 255 a no-break space).
char32_t toUnicode(uint8_t code);

// The glyph as UTF-8.
const std::string& toUtf8(uint8_t code);

// The code whose glyph is this code point, where there is one (é gives 130).
// Printable ASCII maps to itself.
std::optional<uint8_t> fromUnicode(char32_t cp);

// The code a character typed as text stands for: as fromUnicode, except that
// control characters and the glyphs of control codes (← is 27, ♥ is 3) give
// nothing, so typed or pasted text never acts as Esc or Ctrl+C.
std::optional<uint8_t> typedCode(char32_t cp);

// One character read from UTF-8 text.
struct CodePoint {
  enum class Status : uint8_t {
    Ok,          // `value` is the character
    Bad,         // a byte that starts no character: a stray continuation, an
                 // impossible byte, an overlong or surrogate form, beyond
                 // U+10FFFF, or a sequence broken off by another byte
    Incomplete,  // the text ends inside a character that may yet be whole
  };
  Status status = Status::Bad;
  char32_t value = 0;
  bool ok() const { return status == Status::Ok; }
};

// The character at byte `i` of UTF-8 text, moving `i` past it: past the
// character when Ok, past the one bad byte when Bad, and to the end of the
// text when Incomplete (so that text known to be whole can take Incomplete as
// Bad and still move on).
CodePoint nextCodePoint(std::string_view utf8, std::size_t& i);

}  // namespace gd::cp437
