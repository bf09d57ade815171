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
using pc::Named;
using Kind = Action::Kind;

// The terminal's host key: F12 quits (a terminal has a full screen of its own).
constexpr pc::HostKeys kHostKeys{.quit = true};

// One escape sequence of a key: the introducer ('[' for CSI, 'O' for SS3, 'L'
// for the Linux console's "ESC [ [ x"), the leading number (0 where the
// sequence has none, or the 1 that carries modifiers), and the final byte.
struct Sequence {
  char intro;
  int number;
  char final;
  Named key;
};

// What xterm, VTE, kitty, alacritty, tmux and the Linux console send for the
// keys the PC keyboard had. Modifiers travel in a second parameter
// ("ESC [ 1 ; 5 F" is Ctrl+End) and are handled apart.
constexpr std::array kSequences = {
    // Arrows: normal and application cursor mode.
    Sequence{'[', 0, 'A', Named::Up}, Sequence{'O', 0, 'A', Named::Up},
    Sequence{'[', 0, 'B', Named::Down}, Sequence{'O', 0, 'B', Named::Down},
    Sequence{'[', 0, 'C', Named::Right}, Sequence{'O', 0, 'C', Named::Right},
    Sequence{'[', 0, 'D', Named::Left}, Sequence{'O', 0, 'D', Named::Left},
    // Home and End: CSI H/F, SS3 H/F, CSI 1~/4~ (tmux, Linux console), 7~/8~ (rxvt style).
    Sequence{'[', 0, 'H', Named::Home}, Sequence{'O', 0, 'H', Named::Home},
    Sequence{'[', 1, '~', Named::Home}, Sequence{'[', 7, '~', Named::Home},
    Sequence{'[', 0, 'F', Named::End}, Sequence{'O', 0, 'F', Named::End},
    Sequence{'[', 4, '~', Named::End}, Sequence{'[', 8, '~', Named::End},
    // The editing block.
    Sequence{'[', 2, '~', Named::Ins}, Sequence{'[', 3, '~', Named::Del},
    Sequence{'[', 5, '~', Named::PgUp}, Sequence{'[', 6, '~', Named::PgDn},
    // F1-F4: SS3 P-S (xterm, VTE, alacritty, tmux), CSI P-S (with modifiers,
    // and kitty), CSI 11~-14~ (rxvt style), CSI [ A-D (Linux console).
    Sequence{'O', 0, 'P', Named::F1}, Sequence{'[', 0, 'P', Named::F1}, Sequence{'[', 11, '~', Named::F1},
    Sequence{'L', 0, 'A', Named::F1},
    Sequence{'O', 0, 'Q', Named::F2}, Sequence{'[', 0, 'Q', Named::F2}, Sequence{'[', 12, '~', Named::F2},
    Sequence{'L', 0, 'B', Named::F2},
    Sequence{'O', 0, 'R', Named::F3}, Sequence{'[', 0, 'R', Named::F3}, Sequence{'[', 13, '~', Named::F3},
    Sequence{'L', 0, 'C', Named::F3},
    Sequence{'O', 0, 'S', Named::F4}, Sequence{'[', 0, 'S', Named::F4}, Sequence{'[', 14, '~', Named::F4},
    Sequence{'L', 0, 'D', Named::F4},
    // F5-F12.
    Sequence{'[', 15, '~', Named::F5}, Sequence{'L', 0, 'E', Named::F5},
    Sequence{'[', 17, '~', Named::F6}, Sequence{'[', 18, '~', Named::F7},
    Sequence{'[', 19, '~', Named::F8}, Sequence{'[', 20, '~', Named::F9},
    Sequence{'[', 21, '~', Named::F10}, Sequence{'[', 23, '~', Named::F11},
    Sequence{'[', 24, '~', Named::F12},
};

// Application keypad (SS3 with a letter) and the kitty protocol's keypad keys.
struct KeypadKey {
  char ss3;    // application keypad final byte, 0 for none
  int kitty;   // the kitty protocol's key number
  char text;   // the character the key types ('\r': Enter), or 0 for `key`
  Named key;   // meaningful only when text is 0
};
constexpr std::array kKeypad = {
    KeypadKey{'p', 57399, '0', Named::Up}, KeypadKey{'q', 57400, '1', Named::Up},
    KeypadKey{'r', 57401, '2', Named::Up}, KeypadKey{'s', 57402, '3', Named::Up},
    KeypadKey{'t', 57403, '4', Named::Up}, KeypadKey{'u', 57404, '5', Named::Up},
    KeypadKey{'v', 57405, '6', Named::Up}, KeypadKey{'w', 57406, '7', Named::Up},
    KeypadKey{'x', 57407, '8', Named::Up}, KeypadKey{'y', 57408, '9', Named::Up},
    KeypadKey{'n', 57409, '.', Named::Up}, KeypadKey{'o', 57410, '/', Named::Up},
    KeypadKey{'j', 57411, '*', Named::Up}, KeypadKey{'m', 57412, '-', Named::Up},
    KeypadKey{'k', 57413, '+', Named::Up}, KeypadKey{'M', 57414, '\r', Named::Up},
    KeypadKey{'X', 57415, '=', Named::Up}, KeypadKey{'l', 57416, ',', Named::Up},
    KeypadKey{0, 57417, 0, Named::Left}, KeypadKey{0, 57418, 0, Named::Right},
    KeypadKey{0, 57419, 0, Named::Up}, KeypadKey{0, 57420, 0, Named::Down},
    KeypadKey{0, 57421, 0, Named::PgUp}, KeypadKey{0, 57422, 0, Named::PgDn},
    KeypadKey{0, 57423, 0, Named::Home}, KeypadKey{0, 57424, 0, Named::End},
    KeypadKey{0, 57425, 0, Named::Ins}, KeypadKey{0, 57426, 0, Named::Del},
};

// Modifier bits as terminals send them (parameter minus 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;
constexpr int kLockBits = 64 | 128;  // Caps Lock, Num Lock: ignored

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlZ = 26;

pc::Modifiers modifiers(int bits) {
  bits &= ~kLockBits;
  return {.shift = (bits & kShift) != 0,
          .ctrl = (bits & kCtrl) != 0,
          .alt = (bits & kAlt) != 0,
          .super = (bits & ~(kShift | kAlt | kCtrl)) != 0};  // Super, Hyper, Meta
}

// Passes on a key that gives something. In a terminal Ctrl+Z stops the
// program (the shell's job control) instead of typing code 26.
void emit(std::vector<Input>& out, Action key, bool repeat = false) {
  if (key.kind == Kind::None) return;
  if (key.kind == Kind::Press && key.key == Key::ch(kCtrlZ)) {
    out.push_back(Action::of(Kind::Suspend));
    return;
  }
  key.repeat = repeat;
  out.push_back(key);
}

// A keypad key: those that type (digits, signs, Enter) take no modifier but Shift.
Action keypadKey(const KeypadKey& k, pc::Modifiers mods) {
  if (k.text == 0) return pc::namedKey(k.key, mods, kHostKeys);
  if (mods.ctrl || mods.alt || mods.super) return {};
  if (k.text == '\r') return pc::namedKey(Named::Enter, {}, kHostKeys);
  return pc::typed(static_cast<char32_t>(k.text));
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

// The character a kitty key typed: the text sent with it, else the shifted
// key where Shift is held, else the key.
char32_t kittyText(const Params& p, bool shift) {
  const int key = p.get(0);
  if (p.get(2) != 0) return static_cast<char32_t>(p.get(2));
  if (shift && p.get(0, 1) != 0) return static_cast<char32_t>(p.get(0, 1));
  if (shift && key >= 'a' && key <= 'z') return static_cast<char32_t>(key - 'a' + 'A');
  return static_cast<char32_t>(key);
}

// The kitty protocol's "CSI key[:shifted] ; mods[:event] ; text u": the key,
// nothing for a release, and whether it is a repeat.
Action kittyKey(const Params& p, bool& repeat) {
  const int key = p.get(0);
  const pc::Modifiers mods = modifiers(p.get(1, 0, 1) - 1);
  const int event = p.get(1, 1, 1);
  if (event == 3) return {};  // a release: nothing for the PC
  repeat = event == 2;
  for (const KeypadKey& k : kKeypad) {
    if (k.kitty == key) return keypadKey(k, mods);
  }
  switch (key) {
    case 27: return pc::namedKey(Named::Esc, mods, kHostKeys);
    case 13: return pc::namedKey(Named::Enter, mods, kHostKeys);
    case 9: return pc::namedKey(Named::Tab, mods, kHostKeys);
    case 127: return pc::namedKey(Named::Backspace, mods, kHostKeys);
    default: break;
  }
  if (key >= 57344 && key <= 63743) return {};  // other functional keys
  // With Ctrl the key itself counts, else the character it typed.
  return pc::characterKey(mods.ctrl ? static_cast<char32_t>(key) : kittyText(p, mods.shift), mods);
}

// A key of the sequence table, nothing for a release, and whether it is a repeat.
Action sequenceKey(char intro, const Params& p, char final, bool& repeat) {
  int number = intro == 'O' ? 0 : p.get(0);
  // Letter finals carry "1" only to make room for modifiers.
  if (final != '~' && number == 1) number = 0;
  for (const Sequence& s : kSequences) {
    if (s.intro == intro && s.number == number && s.final == final) {
      // SS3 with a digit ("ESC O 5 P", old xterm) carries the modifier there.
      const int modParam = intro == 'O' && p.count == 1 ? p.get(0, 0, 1) : p.get(1, 0, 1);
      const int event = p.get(1, 1, 1);  // kitty: 1 press, 2 repeat, 3 release
      if (event == 3) return {};
      repeat = event == 2;
      return pc::namedKey(s.key, modifiers(modParam - 1), kHostKeys);
    }
  }
  return {};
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
    bool repeat = false;
    const Action key = sequenceKey('L', Params{}, s[i + 1], repeat);
    emit(out, key, repeat);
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
  if (marker == '?') {
    if (final == 'u' && intermediate == 0) out.push_back(Report{Report::Kind::KittyFlags, p.get(0)});
    if (final == 'c' && intermediate == 0) out.push_back(Report{Report::Kind::DeviceAttributes});
    if (final == 'y' && intermediate == '$' && p.get(0) == 2026) {
      out.push_back(Report{Report::Kind::SyncModeReport, p.get(1)});
    }
  } else if (marker == 0 && intermediate == 0 && final == '~' && p.count == 1 && p.get(0) == 200) {
    out.push_back(Report{Report::Kind::PasteStart});
  } else if (marker == 0 && intermediate == 0) {
    bool repeat = false;
    const Action key = final == 'u' ? kittyKey(p, repeat) : sequenceKey('[', p, static_cast<char>(final), repeat);
    emit(out, key, repeat);
  }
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
      emit(out, keypadKey(k, {}));
      return {i + 1};
    }
  }
  bool repeat = false;
  const Action key = sequenceKey('O', p, static_cast<char>(final), repeat);
  emit(out, key, repeat);
  return {i + 1};
}

// One UTF-8 character; invalid bytes are dropped one at a time.
Step decodeUtf8(std::string_view s, std::size_t i, std::vector<Input>& out) {
  std::size_t next = i;
  const cp437::CodePoint c = cp437::nextCodePoint(s, next);
  switch (c.status) {
    case cp437::CodePoint::Status::Incomplete:
      return {0};
    case cp437::CodePoint::Status::Bad:
      return {i + 1};
    case cp437::CodePoint::Status::Ok:
      emit(out, pc::typed(c.value));
      return {next};
  }
  return {i + 1};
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
    emit(out, b == 0x7F ? pc::namedKey(Named::Backspace, {}, kHostKeys) : pc::controlKey(b));
    return {i + 1};
  }
  if (b < 0x80) {
    emit(out, pc::typed(b));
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
    emit(out, pc::namedKey(Named::Esc, {}, kHostKeys));
  }
  held_.clear();
}

}  // namespace gd::term
