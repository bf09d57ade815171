// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "console/cp437.h"
#include "frontends/picture/builtin_fonts.h"
#include "frontends/picture/glyph_font.h"

namespace gd::picture {
namespace {

const GlyphFont& installedFont() {
  static const GlyphFont font = GlyphFont::load(GlyphFont::kDefaultPath);
  return font;
}

// The hex digits the installed font file gives a code point, found by reading
// the file line by line here, independently of the loader.
std::string fileDigits(const std::string& codePoint) {
  std::ifstream in(GlyphFont::kDefaultPath);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(codePoint + ":", 0) == 0) return line.substr(codePoint.size() + 1);
  }
  return {};
}

std::string asDigits(const Glyph& g) {
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  for (uint16_t wide : g) {
    const unsigned row = wide >> 8;
    s += hex[row >> 4];
    s += hex[row & 15];
  }
  return s;
}

// A complete small font: every code point the 256 codes need, with a one-row
// mark so the glyphs differ from blank.
std::string fixtureFont(char32_t replaced = 0, const std::string& replacement = "") {
  std::ostringstream out;
  for (int c = 0; c < 256; ++c) {
    const char32_t cp = cp437::toUnicode(static_cast<uint8_t>(c));
    if (c == 0) continue;  // code 0 shares the space's glyph
    char name[16];
    std::snprintf(name, sizeof name, "%04X", static_cast<unsigned>(cp));
    if (cp == replaced) {
      if (!replacement.empty()) out << name << ":" << replacement << "\n";
      continue;
    }
    out << name << ":" << std::string(30, '0') << "18\n";
  }
  return out.str();
}

TEST(GlyphFont, KnownGlyphsOfTheInstalledFont) {
  const GlyphFont& font = installedFont();
  for (uint16_t row : font.glyph(219)) EXPECT_EQ(row, 0xFF00);  // full block
  for (int code : {0, 32, 255}) {
    for (uint16_t row : font.glyph(static_cast<uint8_t>(code))) EXPECT_EQ(row, 0) << code;
  }
  const std::string a = asDigits(font.glyph('A'));
  EXPECT_NE(a, std::string(32, '0'));
  EXPECT_EQ(a, fileDigits("0041"));
  EXPECT_EQ(asDigits(font.glyph(1)), fileDigits("263A"));    // the ship's face
  EXPECT_EQ(asDigits(font.glyph(127)), fileDigits("2302"));  // house
  EXPECT_EQ(asDigits(font.glyph(233)), fileDigits("0398"));  // theta
}

// Which pixels a glyph has on each edge of its cell: for the left and right
// edges one bit per row, for the top and bottom the row itself.
struct Edges {
  unsigned left = 0, right = 0, top = 0, bottom = 0;
};
Edges edgesOf(const GlyphFont& font, uint8_t code) {
  const Glyph& g = font.glyph(code);
  Edges e;
  for (int y = 0; y < font.height(); ++y) {
    const unsigned row = g[static_cast<std::size_t>(y)];
    if ((row & 0x8000u) != 0) e.left |= 1u << y;
    if ((row & (0x8000u >> (font.width() - 1))) != 0) e.right |= 1u << y;
  }
  e.top = g[0];
  e.bottom = g[static_cast<std::size_t>(font.height() - 1)];
  return e;
}

// In every font (the 9-dot VGA cell through its ninth column).
TEST(GlyphFont, FrameCharactersJoinAcrossCells) {
  for (const FontEntry& f : kFonts) {
  SCOPED_TRACE(f.name);
  const GlyphFont& font = builtinFont(f.choice);
  // Each line character meets its neighbour with exactly the strokes of the
  // straight line (single or double) on the sides it continues to, and with
  // nothing on the other sides.
  const struct {
    int code;
    bool left, right, top, bottom;
    bool doubled;
  } cases[] = {
      {205, true, true, false, false, true},   {186, false, false, true, true, true},
      {201, false, true, false, true, true},   {187, true, false, false, true, true},
      {200, false, true, true, false, true},   {188, true, false, true, false, true},
      {206, true, true, true, true, true},     {196, true, true, false, false, false},
      {179, false, false, true, true, false},  {218, false, true, false, true, false},
      {191, true, false, false, true, false},  {192, false, true, true, false, false},
      {217, true, false, true, false, false},  {197, true, true, true, true, false},
  };
  const Edges singleLine{edgesOf(font, 196).left, 0, edgesOf(font, 179).top, 0};
  const Edges doubleLine{edgesOf(font, 205).left, 0, edgesOf(font, 186).top, 0};
  EXPECT_NE(singleLine.left, 0u);
  EXPECT_NE(singleLine.top, 0u);
  EXPECT_NE(doubleLine.left, singleLine.left);
  EXPECT_NE(doubleLine.top, singleLine.top);
  for (const auto& c : cases) {
    const Edges e = edgesOf(font, static_cast<uint8_t>(c.code));
    const Edges& line = c.doubled ? doubleLine : singleLine;
    EXPECT_EQ(e.left, c.left ? line.left : 0u) << c.code;
    EXPECT_EQ(e.right, c.right ? line.left : 0u) << c.code;
    EXPECT_EQ(e.top, c.top ? line.top : 0u) << c.code;
    EXPECT_EQ(e.bottom, c.bottom ? line.top : 0u) << c.code;
  }
  }
}

TEST(GlyphFont, WideGlyphIsNarrowedByMergingColumnPairs) {
  // 16x16 glyph for the smiley: row 0 has pixels 0 and 15, row 1 pixels 2 and 3.
  std::string wide = "8001" "3000" + std::string(56, '0');
  std::istringstream in(fixtureFont(U'☺', wide));
  const GlyphFont font = GlyphFont::parse(in, "fixture");
  EXPECT_EQ(font.glyph(1)[0], 0x8100);
  EXPECT_EQ(font.glyph(1)[1], 0x4000);
  EXPECT_EQ(font.glyph(1)[2], 0x0000);
  EXPECT_EQ(font.glyph(2)[15], 0x1800);
}

TEST(GlyphFont, BadFontsGiveErrorsNamingTheProblem) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {fixtureFont(U'♥'), "no glyph for U+2665 (code 3)"},
      {fixtureFont() + "0100:123\n", "line 256: a glyph is 32 or 64"},
      {"garbage\n" + fixtureFont(), "line 1: expected a code point"},
      {"00G1:" + std::string(32, '0') + "\n", "line 1: the code point is not hexadecimal"},
      {"", "no glyph for U+0020 (code 0)"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    try {
      GlyphFont::parse(in, "fixture.hex");
      ADD_FAILURE() << "accepted a font expected to fail with: " << c.message;
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("fixture.hex"), std::string::npos) << e.what();
    }
  }
}

// The page's small font: written out and read back, every code keeps its
// glyph, a wide glyph included (written narrowed), one line per code point.
TEST(GlyphFont, WrittenFontReadsBackTheSame) {
  std::istringstream wideIn(fixtureFont(U'☺', std::string(32, '0') + "C003" + std::string(28, '0')));
  const GlyphFont fixture = GlyphFont::parse(wideIn, "fixture");
  for (const GlyphFont* font : {&installedFont(), &fixture}) {
    std::ostringstream written;
    font->writeHex(written);
    std::istringstream in(written.str());
    const GlyphFont back = GlyphFont::parse(in, "written");
    for (int c = 0; c < 256; ++c) {
      EXPECT_EQ(back.glyph(static_cast<uint8_t>(c)), font->glyph(static_cast<uint8_t>(c))) << "code " << c;
    }
    const std::string text = written.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 255);  // 0 and 32 share U+0020
    EXPECT_NE(text.find("263A:"), std::string::npos);
  }
  EXPECT_EQ(fixture.glyph(1)[8], 0x8100);  // the wide fixture glyph, narrowed
}

TEST(GlyphFont, MissingFileNamesTheFile) {
  try {
    GlyphFont::load("/nonexistent/unifont.hex");
    FAIL() << "loaded a missing file";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/unifont.hex"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
  }
}

}  // namespace
}  // namespace gd::picture
