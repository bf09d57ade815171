// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal input decoder: arbitrary bytes in arbitrary reads, with the escape
// wait expiring at arbitrary moments. Every key is one the PC keyboard could
// deliver, an ESC byte never comes out as the Esc character except as the
// lone-ESC timeout (or where the kitty protocol names Esc, or the typed glyph
// whose code is 27), pasted text comes only as characters, and how the bytes
// were split into reads does not change the keys.
//
// Input: 4 bytes of split mask, 4 bytes of expire mask, then the bytes read.
// Bit (i mod 32) of a mask set: a read ends after byte i (and the wait expires).
#include <span>
#include <string>
#include <vector>

#include "frontends/terminal/key_decoder.h"
#include "harness.h"

namespace {

using gd::Key;
using gd::pc::Action;
using gd::term::Input;
using gd::term::KeyDecoder;
using gd::term::Pasted;
using Kind = Action::Kind;

// Scan codes of the PC keyboard's extended keys that a terminal can send.
bool validScan(uint8_t s) {
  if (s >= 59 && s <= 68) return true;   // F1-F10
  if (s >= 84 && s <= 103) return true;  // Shift+F1-F10, Ctrl+F1-F10
  switch (s) {
    case 71: case 72: case 73: case 75: case 77: case 79: case 80: case 81: case 82: case 83:
    case 115: case 116: case 117: case 118: case 119: case 132:
      return true;
    default:
      return false;
  }
}

std::string describe(const Action& e) {
  return "kind " + std::to_string(static_cast<int>(e.kind)) + " code " + std::to_string(e.key.code) +
         " scan " + std::to_string(e.key.scan);
}

std::string describe(const Input& input) {
  if (const auto* e = std::get_if<Action>(&input)) return describe(*e);
  return "input of kind " + std::to_string(input.index());
}

void checkKeys(std::span<const Input> inputs, std::string_view stream) {
  // Where the Esc character may legitimately come from besides the timeout:
  // a kitty "CSI ... u" key.
  const bool escNamed = stream.find('u') != std::string_view::npos;
  for (const Input& input : inputs) {
    if (const auto* pasted = std::get_if<Pasted>(&input)) {
      // Pasted text comes as characters, controls as their codes; it never
      // reaches the game as a key.
      FUZZ_CHECK(pasted->key.scan == 0, "pasted scan code " + std::to_string(pasted->key.scan));
      continue;
    }
    const auto* key = std::get_if<Action>(&input);
    if (key == nullptr) continue;  // a report
    const Action& e = *key;
    if (e.kind != Kind::Press) {
      FUZZ_CHECK(e.key == Key{}, describe(e));
      continue;
    }
    if (e.key.code == 0) {
      FUZZ_CHECK(validScan(e.key.scan), describe(e) + " from " + gd::fuzz::hex(stream));
    } else {
      FUZZ_CHECK(e.key.scan == 0, describe(e));
      FUZZ_CHECK(e.key.code != 27 || escNamed, "ESC leaked from " + gd::fuzz::hex(stream));
    }
  }
}

uint32_t mask(gd::fuzz::Bytes& in) {
  uint32_t m = 0;
  for (int i = 0; i < 4; ++i) m |= static_cast<uint32_t>(in.byte()) << (8 * i);
  return m;
}

// Feeds the stream in reads cut where `cuts` says; expires the wait after a
// read where `expires` says (and always at the end).
std::vector<Input> decode(std::string_view stream, uint32_t cuts, uint32_t expires) {
  KeyDecoder d;
  std::vector<Input> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const uint32_t bit = 1u << (i % 32);
    if ((cuts & bit) == 0 && i + 1 < stream.size()) continue;
    const std::size_t fed = out.size();
    d.feed(stream.substr(start, i + 1 - start), out);
    checkKeys(std::span(out).subspan(fed), stream);
    start = i + 1;
    if ((expires & bit) != 0) {
      const std::size_t before = out.size();
      const bool held = d.holding();
      d.expire(out);
      FUZZ_CHECK(!d.holding(), "");
      FUZZ_CHECK(out.size() - before <= (held ? 1u : 0u), "");
      if (out.size() > before) FUZZ_CHECK(out.back() == Input{Action::press(Key::ch(27))}, describe(out.back()));
    }
  }
  std::vector<Input> tail;
  d.expire(tail);
  FUZZ_CHECK(!d.holding(), "");
  FUZZ_CHECK(tail.empty() || (tail.size() == 1 && tail[0] == Input{Action::press(Key::ch(27))}), "");
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  gd::fuzz::Bytes in(data, size);
  const uint32_t cuts = mask(in);
  const uint32_t expires = mask(in) & cuts;
  const std::string_view stream = in.rest();

  const std::vector<Input> whole = decode(stream, 0, 0);
  const std::vector<Input> split = decode(stream, cuts, 0);
  FUZZ_CHECK(split == whole, "reads cut by mask " + std::to_string(cuts) + " of " + gd::fuzz::hex(stream));
  if (expires != 0) decode(stream, cuts, expires);
  return 0;
}
