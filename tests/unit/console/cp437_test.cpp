// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/cp437.h"

namespace gd {
namespace {

TEST(Cp437, GlyphsOfKnownCodes) {
  const struct {
    int code;
    char32_t glyph;
    const char* utf8;
  } cases[] = {
      {0, U' ', " "},          {32, U' ', " "},          {1, U'☺', "☺"},        {2, U'☻', "☻"},
      {15, U'☼', "☼"},         {21, U'§', "§"},          {31, U'▼', "▼"},       {65, U'A', "A"},
      {126, U'~', "~"},        {127, U'⌂', "⌂"},         {128, U'Ç', "Ç"},      {130, U'é', "é"},
      {157, U'¥', "¥"},        {179, U'│', "│"},         {186, U'║', "║"},      {196, U'─', "─"},
      {205, U'═', "═"},        {206, U'╬', "╬"},         {216, U'╪', "╪"},      {219, U'█', "█"},
      {224, U'α', "α"},        {232, U'Φ', "Φ"},         {233, U'Θ', "Θ"},      {234, U'Ω', "Ω"},
      {254, U'■', "■"},        {255, U'\u00A0', "\xC2\xA0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437::toUnicode(static_cast<uint8_t>(c.code)), c.glyph) << c.code;
    EXPECT_EQ(cp437::toUtf8(static_cast<uint8_t>(c.code)), c.utf8) << c.code;
  }
}

TEST(Cp437, EveryCodeButZeroMapsBack) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) {
    const char32_t u = cp437::toUnicode(static_cast<uint8_t>(c));
    EXPECT_TRUE(seen.insert(u).second) << "glyph shared by " << c;
    EXPECT_EQ(cp437::fromUnicode(u), c) << c;
  }
  EXPECT_EQ(cp437::fromUnicode(U' '), 32);
  EXPECT_EQ(cp437::fromUnicode(U'\u03B2'), 225);  // beta typed for sharp s
  EXPECT_EQ(cp437::fromUnicode(U'€'), std::nullopt);
  EXPECT_EQ(cp437::fromUnicode(U'\u0007'), std::nullopt);
}

// Typed text gives printable codes only: the glyphs of control codes would
// otherwise act as Esc, Ctrl+C or Del.
TEST(Cp437, TypedTextNeverGivesAControlCode) {
  for (int c = 1; c < 256; ++c) {
    const auto typed = cp437::typedCode(cp437::toUnicode(static_cast<uint8_t>(c)));
    if (c < 32 || c == 127) {
      EXPECT_EQ(typed, std::nullopt) << c;
    } else {
      EXPECT_EQ(typed, c) << c;
    }
  }
}

// Reading UTF-8: the character and the bytes it took; a bad byte is skipped
// alone; a character cut off by the end of the text is incomplete (a reader
// of a stream waits for the rest), whole text or not.
TEST(Cp437, NextCodePointReadsOneCharacter) {
  using Status = cp437::CodePoint::Status;
  const struct {
    std::string text;
    Status status;
    char32_t value;
    std::size_t next;  // where `i` stands after it
  } cases[] = {
      {"A", Status::Ok, U'A', 1},
      {"\xC3\xA9x", Status::Ok, U'\u00E9', 2},
      {"\xE2\x95\x94", Status::Ok, U'\u2554', 3},
      {"\xF0\x9F\x98\x80", Status::Ok, U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", Status::Ok, U'\U0010FFFF', 4},
      {"\xC3", Status::Incomplete, 0, 1},
      {"\xE2\x82", Status::Incomplete, 0, 2},
      {"\xF0\x9F\x98", Status::Incomplete, 0, 3},
      {"\x80" "A", Status::Bad, 0, 1},           // a stray continuation
      {"\xFF", Status::Bad, 0, 1},
      {"\xC3(", Status::Bad, 0, 1},              // broken off by another byte
      {"\xC1\x81", Status::Bad, 0, 1},          // overlong forms
      {"\xE0\x81\x81", Status::Bad, 0, 1},
      {"\xE0\x81", Status::Bad, 0, 1},          // overlong already at its second byte
      {"\xF0\x80\x81\x81", Status::Bad, 0, 1},
      {"\xED\xA0\x80", Status::Bad, 0, 1},     // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", Status::Bad, 0, 1},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", Status::Bad, 0, 1},
  };
  for (const auto& c : cases) {
    std::size_t i = 0;
    const cp437::CodePoint got = cp437::nextCodePoint(c.text, i);
    EXPECT_EQ(got.status, c.status) << testing::PrintToString(c.text);
    if (c.status == Status::Ok) {
      EXPECT_EQ(got.value, c.value) << testing::PrintToString(c.text);
    }
    EXPECT_EQ(i, c.next) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace gd
