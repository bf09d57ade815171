// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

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

}  // namespace
}  // namespace gd
