// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/picture/glyph_font.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console/cp437.h"

namespace gd::picture {
namespace {

// Upper and lower case are both accepted; any other character gives nullopt, and the callers turn
// that into a FontError.
std::optional<unsigned> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return std::nullopt;
}

// Pads to at least four upper-case digits: 0x41 gives "U+0041" and 0x263A gives "U+263A". width()
// and fill() apply only to the number written next.
std::string hexName(char32_t cp) {
  std::ostringstream s;
  s << "U+" << std::hex << std::uppercase;
  s.width(4);
  s.fill('0');
  s << static_cast<unsigned>(cp);
  return s.str();
}

// The glyph of one line's hex digits: 32 digits are 8x16 as they stand; 64
// digits are a 16x16 glyph, narrowed to 8 columns by merging each pair of
// neighbouring columns (a pixel is set when either of its two is), which keeps
// the whole shape inside one cell.
constexpr int kHexWidth = 8;
constexpr int kHexHeight = 16;

// perRow is the hex digits per pixel row: 32 digits give 2 and 64 give 4. The remainder check
// still rejects lengths such as 33, whose quotient is 2. Digits are read high first, and the row
// is shifted left by 8 so its leftmost pixel lands on bit 15.
std::optional<Glyph> decodeGlyph(std::string_view digits) {
  const std::size_t perRow = digits.size() / kHexHeight;
  if (perRow != 2 && perRow != 4) return std::nullopt;
  if (digits.size() % kHexHeight != 0) return std::nullopt;
  Glyph g{};
  for (int row = 0; row < kHexHeight; ++row) {
    unsigned bits = 0;
    for (std::size_t k = 0; k < perRow; ++k) {
      auto d = hexDigit(digits[static_cast<std::size_t>(row) * perRow + k]);
      if (!d) return std::nullopt;
      bits = bits << 4 | *d;
    }
    if (perRow == 4) {
      unsigned narrow = 0;
      for (int col = 0; col < kHexWidth; ++col) {
        // Output column col takes the source bits 15 - 2*col and 14 - 2*col: column 0 merges bits
        // 15 and 14, and column 7 merges bits 1 and 0.
        const unsigned pair = (bits >> (14 - 2 * col)) & 3u;
        if (pair != 0) narrow |= 0x80u >> col;
      }
      bits = narrow;
    }
    g[static_cast<std::size_t>(row)] = static_cast<uint16_t>(bits << 8);
  }
  return g;
}

}  // namespace

// Sizes outside 1 to 16 on either axis throw std::invalid_argument. Every glyph starts blank, from
// glyphs_{}.
GlyphFont::GlyphFont(int width, int height) : width_(width), height_(height) {
  if (width < 1 || width > kMaxGlyphWidth || height < 1 || height > kMaxGlyphHeight) {
    throw std::invalid_argument("a glyph cell is 1x1 to 16x16 pixels");
  }
}

void GlyphFont::setGlyph(uint8_t code, const Glyph& g) {
  // The mask keeps the top width_ bits: width 9 gives 0xFF80 and width 16 gives 0xFFFF. The rows
  // below height_ are zeroed as well, so the rule that nothing lies beyond the cell holds.
  const auto columns = static_cast<uint16_t>(0xFFFFu << (kMaxGlyphWidth - width_));
  Glyph& mine = glyphs_[code];
  for (int y = 0; y < kMaxGlyphHeight; ++y) {
    const auto i = static_cast<std::size_t>(y);
    mine[i] = y < height_ ? static_cast<uint16_t>(g[i] & columns) : uint16_t{0};
  }
}

GlyphFont GlyphFont::load(const std::string& path) {
  // errno still holds the cause of the failed open when strerror reads it.
  std::ifstream in(path);
  if (!in) {
    throw FontError("cannot read the font " + path + ": " + std::strerror(errno) +
                    " (install the unifont package)");
  }
  return parse(in, path);
}

// A later line for the same code point overwrites an earlier one. Lines whose code point no code
// uses are checked for syntax but otherwise skipped. The parse succeeds only when every one of the
// 256 codes got a glyph.
GlyphFont GlyphFont::parse(std::istream& in, const std::string& name) {
  // Which codes each code point serves (0 and 32 share the blank).
  std::unordered_map<char32_t, std::vector<uint8_t>> wanted;
  for (int c = 0; c < 256; ++c) {
    wanted[cp437::toUnicode(static_cast<uint8_t>(c))].push_back(static_cast<uint8_t>(c));
  }
  GlyphFont font(kHexWidth, kHexHeight);
  std::array<bool, 256> found{};
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Accepts CRLF line ends. Blank lines are skipped, but they still count in the line numbers
    // that errors report.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto bad = [&](const std::string& why) {
      return FontError("font " + name + " line " + std::to_string(number) + ": " + why);
    };
    const std::size_t colon = line.find(':');
    // The colon must be at position 1 to 6, so a code point has one to six hex digits.
    if (colon == std::string::npos || colon == 0 || colon > 6) {
      throw bad("expected a code point, ':' and the glyph's hex digits");
    }
    char32_t cp = 0;
    for (std::size_t i = 0; i < colon; ++i) {
      auto d = hexDigit(line[i]);
      if (!d) throw bad("the code point is not hexadecimal");
      cp = cp << 4 | *d;
    }
    const std::string_view digits = std::string_view(line).substr(colon + 1);
    auto glyph = decodeGlyph(digits);
    // The glyph is decoded before the code point is looked up, so a malformed line fails the parse
    // even when no code needs it.
    if (!glyph) throw bad("a glyph is 32 or 64 hexadecimal digits");
    auto it = wanted.find(cp);
    if (it == wanted.end()) continue;
    for (uint8_t code : it->second) {
      // Writes glyphs_ directly rather than through setGlyph. The font is 8x16, and decodeGlyph
      // already keeps every row within the top 8 bits.
      font.glyphs_[code] = *glyph;
      found[code] = true;
    }
  }
  // bad() marks a real read error. The failbit that getline sets at the end of the stream is
  // normal and is not an error here.
  if (in.bad()) throw FontError("reading the font " + name + " failed");
  // Only the first missing code is reported.
  for (int c = 0; c < 256; ++c) {
    if (!found[static_cast<std::size_t>(c)]) {
      throw FontError("font " + name + " has no glyph for " +
                      hexName(cp437::toUnicode(static_cast<uint8_t>(c))) + " (code " +
                      std::to_string(c) + ")");
    }
  }
  return font;
}

// Each line holds the top byte of every row, 32 digits in all, which is the 8x16 form parse reads
// back. A code point shared by several codes is written once, from its lowest code.
void GlyphFont::writeHex(std::ostream& out) const {
  if (width_ != kHexWidth || height_ != kHexHeight) throw std::logic_error("only an 8x16 font is written as .hex");
  std::set<char32_t> written;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<uint8_t>(c);
    const char32_t cp = cp437::toUnicode(code);
    if (!written.insert(cp).second) continue;  // codes sharing a glyph (0 and 32)
    char line[5 + 1 + 2 * kHexHeight + 2];
    int n = std::snprintf(line, sizeof line, "%04X:", static_cast<unsigned>(cp));
    for (int y = 0; y < kHexHeight; ++y) {
      n += std::snprintf(line + n, sizeof line - n, "%02X", glyphs_[code][static_cast<std::size_t>(y)] >> 8);
    }
    out << line << '\n';
  }
}

}  // namespace gd::picture
