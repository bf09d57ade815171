// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/key_decoder.h"

#include <array>
#include <cctype>
#include <optional>
#include <utility>

#include "console/cp437.h"

namespace gd::term {
namespace {

using pc::Action;
using Kind = Action::Kind;

// Keys without a character, as the terminal names them.
enum class Fn : uint8_t {
  Up, Down, Right, Left, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// One escape sequence of a key: the introducer ('[' for CSI, 'O' for SS3, 'L'
// for the Linux console's "ESC [ [ x"), the leading number (0 where the
// sequence has none, or the 1 that carries modifiers), and the final byte.
struct Sequence {
  char intro;
  int number;
  char final;
  Fn fn;
};

// The one table: what xterm, VTE, kitty, alacritty, tmux and the Linux console
// send for the keys the PC keyboard had. Modifiers travel in a second
// parameter ("ESC [ 1 ; 5 F" is Ctrl+End) and are handled apart.
constexpr std::array kSequences = {
    // Arrows: normal and application cursor mode.
    Sequence{'[', 0, 'A', Fn::Up}, Sequence{'O', 0, 'A', Fn::Up},
    Sequence{'[', 0, 'B', Fn::Down}, Sequence{'O', 0, 'B', Fn::Down},
    Sequence{'[', 0, 'C', Fn::Right}, Sequence{'O', 0, 'C', Fn::Right},
    Sequence{'[', 0, 'D', Fn::Left}, Sequence{'O', 0, 'D', Fn::Left},
    // Home and End: CSI H/F, SS3 H/F, CSI 1~/4~ (tmux, Linux console), 7~/8~ (rxvt style).
    Sequence{'[', 0, 'H', Fn::Home}, Sequence{'O', 0, 'H', Fn::Home},
    Sequence{'[', 1, '~', Fn::Home}, Sequence{'[', 7, '~', Fn::Home},
    Sequence{'[', 0, 'F', Fn::End}, Sequence{'O', 0, 'F', Fn::End},
    Sequence{'[', 4, '~', Fn::End}, Sequence{'[', 8, '~', Fn::End},
    // The editing block.
    Sequence{'[', 2, '~', Fn::Ins}, Sequence{'[', 3, '~', Fn::Del},
    Sequence{'[', 5, '~', Fn::PgUp}, Sequence{'[', 6, '~', Fn::PgDn},
    // F1-F4: SS3 P-S (xterm, VTE, alacritty, tmux), CSI P-S (with modifiers,
    // and kitty), CSI 11~-14~ (rxvt style), CSI [ A-D (Linux console).
    Sequence{'O', 0, 'P', Fn::F1}, Sequence{'[', 0, 'P', Fn::F1}, Sequence{'[', 11, '~', Fn::F1},
    Sequence{'L', 0, 'A', Fn::F1},
    Sequence{'O', 0, 'Q', Fn::F2}, Sequence{'[', 0, 'Q', Fn::F2}, Sequence{'[', 12, '~', Fn::F2},
    Sequence{'L', 0, 'B', Fn::F2},
    Sequence{'O', 0, 'R', Fn::F3}, Sequence{'[', 0, 'R', Fn::F3}, Sequence{'[', 13, '~', Fn::F3},
    Sequence{'L', 0, 'C', Fn::F3},
    Sequence{'O', 0, 'S', Fn::F4}, Sequence{'[', 0, 'S', Fn::F4}, Sequence{'[', 14, '~', Fn::F4},
    Sequence{'L', 0, 'D', Fn::F4},
    // F5-F12.
    Sequence{'[', 15, '~', Fn::F5}, Sequence{'L', 0, 'E', Fn::F5},
    Sequence{'[', 17, '~', Fn::F6}, Sequence{'[', 18, '~', Fn::F7},
    Sequence{'[', 19, '~', Fn::F8}, Sequence{'[', 20, '~', Fn::F9},
    Sequence{'[', 21, '~', Fn::F10}, Sequence{'[', 23, '~', Fn::F11},
    Sequence{'[', 24, '~', Fn::F12},
};

// Application keypad (SS3 with a letter) and the kitty protocol's keypad keys.
struct KeypadKey {
  char ss3;    // application keypad final byte, 0 for none
  int kitty;   // the kitty protocol's key number
  char text;   // the character the key types, or 0 when it is the Fn
  Fn fn;       // meaningful only when text is 0
};
constexpr std::array kKeypad = {
    KeypadKey{'p', 57399, '0', Fn::Up}, KeypadKey{'q', 57400, '1', Fn::Up},
    KeypadKey{'r', 57401, '2', Fn::Up}, KeypadKey{'s', 57402, '3', Fn::Up},
    KeypadKey{'t', 57403, '4', Fn::Up}, KeypadKey{'u', 57404, '5', Fn::Up},
    KeypadKey{'v', 57405, '6', Fn::Up}, KeypadKey{'w', 57406, '7', Fn::Up},
    KeypadKey{'x', 57407, '8', Fn::Up}, KeypadKey{'y', 57408, '9', Fn::Up},
    KeypadKey{'n', 57409, '.', Fn::Up}, KeypadKey{'o', 57410, '/', Fn::Up},
    KeypadKey{'j', 57411, '*', Fn::Up}, KeypadKey{'m', 57412, '-', Fn::Up},
    KeypadKey{'k', 57413, '+', Fn::Up}, KeypadKey{'M', 57414, '\r', Fn::Up},
    KeypadKey{'X', 57415, '=', Fn::Up}, KeypadKey{'l', 57416, ',', Fn::Up},
    KeypadKey{0, 57417, 0, Fn::Left}, KeypadKey{0, 57418, 0, Fn::Right},
    KeypadKey{0, 57419, 0, Fn::Up}, KeypadKey{0, 57420, 0, Fn::Down},
    KeypadKey{0, 57421, 0, Fn::PgUp}, KeypadKey{0, 57422, 0, Fn::PgDn},
    KeypadKey{0, 57423, 0, Fn::Home}, KeypadKey{0, 57424, 0, Fn::End},
    KeypadKey{0, 57425, 0, Fn::Ins}, KeypadKey{0, 57426, 0, Fn::Del},
};

// Modifier bits as terminals send them (parameter minus 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;
constexpr int kLockBits = 64 | 128;  // Caps Lock, Num Lock: ignored

constexpr uint8_t kEsc = 0x1B;

// The PC key string of an Fn with modifiers, as the PC keyboard gave it.
std::optional<Action> fnEvent(Fn fn, int mods, bool repeat) {
  mods &= ~kLockBits;
  if ((mods & ~(kShift | kCtrl)) != 0) return std::nullopt;  // Alt, Super ...: the game has none
  const bool shift = (mods & kShift) != 0;
  const bool ctrl = (mods & kCtrl) != 0;
  if (fn >= Fn::F1 && fn <= Fn::F10) {
    const int n = static_cast<int>(fn) - static_cast<int>(Fn::F1);
    if (shift && ctrl) return std::nullopt;
    const int base = ctrl ? 94 : (shift ? 84 : scan::F1);  // PC: Shift+F1 84, Ctrl+F1 94
    return Action::press(Key::extended(static_cast<uint8_t>(base + n)), repeat);
  }
  if (fn == Fn::F12) {
    if (mods != 0) return std::nullopt;
    return Action::of(Kind::Quit);
  }
  if (fn == Fn::F11) return std::nullopt;
  static constexpr std::array<uint8_t, 10> kPlain = {scan::Up,  scan::Down, scan::Right, scan::Left,
                                                     scan::Home, scan::End, scan::PgUp, scan::PgDn,
                                                     scan::Ins, scan::Del};
  static constexpr std::array<uint8_t, 10> kWithCtrl = {0, 0, scan::CtrlRight, scan::CtrlLeft,
                                                        scan::CtrlHome, scan::CtrlEnd, 132,
                                                        scan::CtrlPgDn, 0, 0};
  const auto i = static_cast<std::size_t>(fn);
  // Shift leaves these keys as they are, as it did on the PC.
  const uint8_t s = ctrl ? (shift ? 0 : kWithCtrl[i]) : kPlain[i];
  if (s == 0) return std::nullopt;
  return Action::press(Key::extended(s), repeat);
}

// A typed character (Unicode) as a PC key: its code-page-437 code, or refused.
std::optional<Action> charEvent(char32_t cp, bool repeat) {
  if (cp >= 32 && cp < 127) return Action::press(Key::ch(static_cast<uint8_t>(cp)), repeat);
  if (cp < 0xA0) return std::nullopt;  // controls arrive as bytes, never as text
  if (auto code = cp437::typedCode(cp)) return Action::press(Key::ch(*code), repeat);
  return Action::of(Kind::Refused);
}

// A control byte (or Ctrl+letter) as the PC keyboard delivered it.
std::optional<Action> controlEvent(uint8_t b, bool repeat) {
  switch (b) {
    case 0: return std::nullopt;  // Ctrl+Space: no PC character
    case 3: return Action::of(Kind::Break);
    case 26: return Action::of(Kind::Suspend);
    case 127: return Action::press(Key::ch(8), repeat);  // Backspace
    default: return Action::press(Key::ch(b), repeat);
  }
}

// Parameters of a CSI: numbers separated by ';', each with ':' sub-numbers.
struct Params {
  std::array<std::array<int, 3>, 4> v{};  // 0 where absent
  std::array<int, 4> subCount{};
  int count = 0;
  int get(int i, int sub = 0, int fallback = 0) const {
    if (i >= count || sub >= subCount[i]) return fallback;
    return v[i][sub];
  }
};

Params parseParams(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  p.count = 1;
  int field = 0, sub = 0;
  bool any = false;
  for (char c : text) {
    if (c == ';') {
      if (any) p.subCount[field] = sub + 1;
      any = false;
      sub = 0;
      if (++field >= 4) break;
      p.count = field + 1;
    } else if (c == ':') {
      if (any || sub == 0) p.subCount[field] = sub + 1;
      any = false;
      if (++sub >= 3) break;
    } else if (c >= '0' && c <= '9') {
      int& x = p.v[field][sub];
      if (x < 10000000) x = x * 10 + (c - '0');
      any = true;
    }
  }
  if (field < 4 && sub < 3 && any) p.subCount[field] = sub + 1;
  return p;
}

// The kitty protocol's "CSI key[:shifted] ; mods[:event] ; text u".
std::optional<Action> kittyKey(const Params& p) {
  const int key = p.get(0);
  const int shifted = p.get(0, 1);
  const int mods = (p.get(1, 0, 1) - 1) & ~kLockBits;
  const int event = p.get(1, 1, 1);
  if (event == 3) return std::nullopt;  // a release: nothing for the PC
  const bool repeat = event == 2;
  for (const KeypadKey& k : kKeypad) {
    if (k.kitty != key) continue;
    if (k.text == 0) return fnEvent(k.fn, mods, repeat);
    if ((mods & ~kShift) != 0) return std::nullopt;
    return Action::press(Key::ch(static_cast<uint8_t>(k.text)), repeat);
  }
  if ((mods & ~(kShift | kCtrl)) != 0) return std::nullopt;  // Alt, Super, ...
  const bool ctrl = (mods & kCtrl) != 0;
  const bool shift = (mods & kShift) != 0;
  switch (key) {
    case 27: return Action::press(Key::ch(27), repeat);
    case 13: return Action::press(Key::ch(ctrl ? 10 : 13), repeat);
    case 9: return shift ? std::nullopt : std::optional(Action::press(Key::ch(9), repeat));
    case 127: return Action::press(Key::ch(ctrl ? 127 : 8), repeat);
    default: break;
  }
  if (ctrl) {
    if (shift) return std::nullopt;
    if (key >= 'a' && key <= 'z') return controlEvent(static_cast<uint8_t>(key - 'a' + 1), repeat);
    switch (key) {
      case '[': return Action::press(Key::ch(27), repeat);
      case '\\': return Action::press(Key::ch(28), repeat);
      case ']': return Action::press(Key::ch(29), repeat);
      case '6': return Action::press(Key::ch(30), repeat);
      case '-': return Action::press(Key::ch(31), repeat);
      default: return std::nullopt;
    }
  }
  if (key >= 57344 && key <= 63743) return std::nullopt;  // other functional keys
  char32_t cp = static_cast<char32_t>(key);
  if (p.get(2) != 0) {
    cp = static_cast<char32_t>(p.get(2));  // the text the key typed
  } else if (shift && shifted != 0) {
    cp = static_cast<char32_t>(shifted);
  } else if (shift && key >= 'a' && key <= 'z') {
    cp = static_cast<char32_t>(key - 'a' + 'A');
  }
  return charEvent(cp, repeat);
}

std::optional<Action> sequenceKey(char intro, const Params& p, char final) {
  int number = intro == 'O' ? 0 : p.get(0);
  // Letter finals carry "1" only to make room for modifiers.
  if (final != '~' && number == 1) number = 0;
  for (const Sequence& s : kSequences) {
    if (s.intro == intro && s.number == number && s.final == final) {
      // SS3 with a digit ("ESC O 5 P", old xterm) carries the modifier there.
      const int modParam = intro == 'O' && p.count == 1 ? p.get(0, 0, 1) : p.get(1, 0, 1);
      const int event = p.get(1, 1, 1);  // kitty: 1 press, 2 repeat, 3 release
      if (event == 3) return std::nullopt;
      return fnEvent(s.fn, modParam - 1, event == 2);
    }
  }
  return std::nullopt;
}

bool isParamByte(uint8_t c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediate(uint8_t c) { return c >= 0x20 && c <= 0x2F; }
bool isFinal(uint8_t c) { return c >= 0x40 && c <= 0x7E; }

// A sequence that reaches this length without its final byte is no key. Its
// bytes so far are dropped, and its remaining parameter and intermediate bytes
// and its final byte are dropped as they come, so that how the bytes were split
// into reads never lets its tail through as typed characters.
constexpr std::size_t kMaxSequence = 64;

// Result of decoding at one position: bytes used (0: need more bytes), and
// whether they began an overlong sequence whose rest is still to be dropped.
struct Step {
  std::size_t used;
  bool overlong = false;
};

Step decodeCsi(std::string_view s, std::size_t start, std::vector<Input>& out) {
  // s[start] is the byte after "ESC [".
  std::size_t i = start;
  if (i >= s.size()) return {0};
  if (s[i] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (i + 1 >= s.size()) return {0};
    if (auto e = sequenceKey('L', Params{}, s[i + 1])) out.push_back(*e);
    return {i + 2};
  }
  char marker = 0;
  if (s[i] >= '<' && s[i] <= '?') marker = s[i++];
  const std::size_t paramStart = i;
  while (i < s.size() && isParamByte(static_cast<uint8_t>(s[i]))) ++i;
  const std::size_t paramEnd = i;
  char intermediate = 0;
  while (i < s.size() && isIntermediate(static_cast<uint8_t>(s[i]))) intermediate = s[i++];
  if (i - start + 2 >= kMaxSequence) return {start - 2 + kMaxSequence, true};
  if (i >= s.size()) return {0};  // unfinished: wait for the rest
  const auto final = static_cast<uint8_t>(s[i]);
  if (!isFinal(final)) return {i};  // broken off by a control byte: drop what came before it
  const Params p = parseParams(s.substr(paramStart, paramEnd - paramStart));
  std::optional<Input> e;
  if (marker == '?') {
    if (final == 'u' && intermediate == 0) e = Report{Report::Kind::KittyFlags, p.get(0)};
    if (final == 'c' && intermediate == 0) e = Report{Report::Kind::DeviceAttributes};
    if (final == 'y' && intermediate == '$' && p.get(0) == 2026) {
      e = Report{Report::Kind::SyncModeReport, p.get(1)};
    }
  } else if (marker == 0 && intermediate == 0 && final == '~' && p.count == 1 && p.get(0) == 200) {
    e = Report{Report::Kind::PasteStart};
  } else if (marker == 0 && intermediate == 0) {
    if (auto key = final == 'u' ? kittyKey(p) : sequenceKey('[', p, static_cast<char>(final))) e = *key;
  }
  if (e) out.push_back(*e);
  return {i + 1};
}

Step decodeSs3(std::string_view s, std::size_t start, std::vector<Input>& out) {
  std::size_t i = start;
  while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == ';')) ++i;
  if (i - start + 2 >= kMaxSequence) return {start - 2 + kMaxSequence, true};
  if (i >= s.size()) return {0};
  const auto final = static_cast<uint8_t>(s[i]);
  if (!isFinal(final)) return {i};
  const Params p = parseParams(s.substr(start, i - start));
  for (const KeypadKey& k : kKeypad) {
    if (k.ss3 == static_cast<char>(final)) {
      out.push_back(Action::press(Key::ch(static_cast<uint8_t>(k.text))));
      return {i + 1};
    }
  }
  if (auto e = sequenceKey('O', p, static_cast<char>(final))) out.push_back(*e);
  return {i + 1};
}

// One UTF-8 character; invalid bytes are dropped one at a time.
Step decodeUtf8(std::string_view s, std::size_t i, std::vector<Input>& out) {
  const auto lead = static_cast<uint8_t>(s[i]);
  std::size_t len = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
  } else {
    return {i + 1};  // a stray continuation or an impossible byte
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) return {0};
    const auto c = static_cast<uint8_t>(s[i + k]);
    if ((c & 0xC0) != 0x80) return {i + 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  if (auto e = charEvent(cp, false)) out.push_back(*e);
  return {i + len};
}

// Decodes the item at position i; returns the position after it, or 0 when
// the bytes so far are an unfinished prefix.
Step decodeAt(std::string_view s, std::size_t i, std::vector<Input>& out) {
  const auto b = static_cast<uint8_t>(s[i]);
  if (b == kEsc) {
    if (i + 1 >= s.size()) return {0};
    const auto c = static_cast<uint8_t>(s[i + 1]);
    if (c == '[') return decodeCsi(s, i + 2, out);
    if (c == 'O') return decodeSs3(s, i + 2, out);
    if (c == kEsc) {
      // Alt with a key that sends a sequence (or Alt+Esc): all of it is
      // dropped. A run of ESCs is walked, not recursed into, however long.
      std::size_t last = i + 1;
      while (last + 1 < s.size() && static_cast<uint8_t>(s[last + 1]) == kEsc) ++last;
      if (last + 1 >= s.size()) return {0};
      std::vector<Input> ignored;
      return decodeAt(s, last, ignored);
    }
    // Alt+key: the PC game has no use for it; drop both bytes.
    return {i + 2};
  }
  if (b < 0x20 || b == 0x7F) {
    if (auto e = controlEvent(b, false)) out.push_back(*e);
    return {i + 1};
  }
  if (b < 0x80) {
    out.push_back(Action::press(Key::ch(b)));
    return {i + 1};
  }
  return decodeUtf8(s, i, out);
}

constexpr std::string_view kPasteEnd = "\x1b[201~";

// One character of a bracketed paste at position i, or its end marker (which
// clears `pasting`). Controls come as their codes; an ESC that does not start
// the end marker is dropped, so pasted text never acts as a key sequence.
Step decodePasted(std::string_view s, std::size_t i, std::vector<Input>& out, bool& pasting) {
  const auto b = static_cast<uint8_t>(s[i]);
  if (b == kEsc) {
    const std::string_view rest = s.substr(i);
    if (rest.starts_with(kPasteEnd)) {
      pasting = false;
      return {i + kPasteEnd.size()};
    }
    if (kPasteEnd.starts_with(rest)) return {0};  // maybe the end marker: wait for the rest
    return {i + 1};
  }
  if (b == 0x7F) return {i + 1};
  if (b < 0x80) {
    out.push_back(Pasted{Key::ch(b)});
    return {i + 1};
  }
  std::vector<Input> typed;
  const Step next = decodeUtf8(s, i, typed);
  for (const Input& e : typed) {
    const auto* key = std::get_if<Action>(&e);
    if (key != nullptr && key->kind == Kind::Press) out.push_back(Pasted{key->key});  // no code: dropped
  }
  return next;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<Input>& out) {
  held_.append(bytes);
  std::size_t pos = 0;
  while (pos < held_.size()) {
    if (pasting_) {
      const Step next = decodePasted(held_, pos, out, pasting_);
      if (next.used == 0) break;
      pos = next.used;
      continue;
    }
    if (discarding_) {
      const auto b = static_cast<uint8_t>(held_[pos]);
      if (isParamByte(b) || isIntermediate(b)) {
        ++pos;
        continue;
      }
      discarding_ = false;
      if (isFinal(b)) ++pos;  // the overlong sequence's own end
      continue;
    }
    const std::size_t before = out.size();
    const Step next = decodeAt(held_, pos, out);
    if (next.used == 0) break;
    pos = next.used;
    discarding_ = next.overlong;
    pasting_ = out.size() > before && out.back() == Input{Report{Report::Kind::PasteStart}};
  }
  held_.erase(0, pos);
}

void KeyDecoder::expire(std::vector<Input>& out) {
  discarding_ = false;
  if (std::exchange(pasting_, false)) {
    held_.clear();
    return;
  }
  if (held_.empty()) return;
  // A lone ESC is the Esc key; anything longer that never finished is an
  // unknown sequence (or a broken character) and is dropped whole.
  if (held_.size() == 1 && static_cast<uint8_t>(held_[0]) == kEsc) {
    out.push_back(Action::press(Key::ch(27)));
  }
  held_.clear();
}

}  // namespace gd::term
