// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/cp437.h"

#include <array>
#include <string_view>
#include <unordered_map>

namespace gd::cp437 {

namespace {

// Codes 0..31: 0 is blank, the rest are the pictographs.
constexpr std::u32string_view kLow =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
// Codes 128..255.
constexpr std::u32string_view kHigh =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kLow.size() == 32);
static_assert(kHigh.size() == 128);

constexpr char32_t kHouse = U'⌂';

std::string encodeUtf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return s;
}

const std::array<std::string, 256>& utf8Table() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int c = 0; c < 256; ++c) t[c] = encodeUtf8(toUnicode(static_cast<uint8_t>(c)));
    return t;
  }();
  return table;
}

const std::unordered_map<char32_t, uint8_t>& reverseTable() {
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    // Code 0 is left out: the blank glyph belongs to 32.
    for (int c = 255; c >= 1; --c) t[toUnicode(static_cast<uint8_t>(c))] = static_cast<uint8_t>(c);
    // Look-alikes a keyboard or a font may produce for the same glyphs.
    t.emplace(U'\u03B2', 225);  // Greek beta for sharp s
    t.emplace(U'\u03BC', 230);  // Greek mu for the micro sign
    t.emplace(U'\u2126', 234);  // ohm sign for omega
    t.emplace(U'\u2208', 238);  // element-of for epsilon
    return t;
  }();
  return table;
}

}  // namespace

char32_t toUnicode(uint8_t code) {
  if (code < 32) return kLow[code];
  if (code < 127) return code;
  if (code == 127) return kHouse;
  return kHigh[code - 128];
}

const std::string& toUtf8(uint8_t code) { return utf8Table()[code]; }

std::optional<uint8_t> fromUnicode(char32_t cp) {
  if (cp >= 32 && cp < 127) return static_cast<uint8_t>(cp);
  const auto& t = reverseTable();
  const auto it = t.find(cp);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

std::optional<uint8_t> typedCode(char32_t cp) {
  const std::optional<uint8_t> code = fromUnicode(cp);
  if (!code || *code < 32 || *code == 127) return std::nullopt;
  return code;
}

CodePoint nextCodePoint(std::string_view utf8, std::size_t& i) {
  using Status = CodePoint::Status;
  const auto lead = static_cast<uint8_t>(utf8[i]);
  std::size_t len = 0;
  char32_t cp = 0;
  // The second byte's range, narrower after the leads whose full range would
  // allow overlong forms, surrogates or code points beyond U+10FFFF.
  uint8_t low = 0x80, high = 0xBF;
  if (lead < 0x80) {
    ++i;
    return {Status::Ok, lead};
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++i;
    return {Status::Bad};
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= utf8.size()) {
      i = utf8.size();
      return {Status::Incomplete};
    }
    const auto c = static_cast<uint8_t>(utf8[i + k]);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) {
      ++i;
      return {Status::Bad};
    }
    cp = (cp << 6) | (c & 0x3Fu);
  }
  i += len;
  return {Status::Ok, cp};
}

}  // namespace gd::cp437
