#include "frontends/web/web_keys.h"

#include <optional>
#include <string>

#include "console/cp437.h"
#include "console/key_script.h"

namespace gd::web {
namespace {

using Kind = KeyAction::Kind;

KeyAction press(Key key) { return {Kind::Press, key}; }
KeyAction of(Kind kind) { return {kind, Key{}}; }

// The editing block as the PC keyboard gave it, alone and with Ctrl (0: the
// key gave nothing the game can read). Shift leaves these keys as they are.
// Keypad keys with Num Lock off come named as these.
struct EditingKey {
  std::string_view name;
  uint8_t plain;
  uint8_t withCtrl;
};
constexpr EditingKey kEditingKeys[] = {
    {"ArrowUp", scan::Up, 0},
    {"ArrowDown", scan::Down, 0},
    {"ArrowLeft", scan::Left, scan::CtrlLeft},
    {"ArrowRight", scan::Right, scan::CtrlRight},
    {"Home", scan::Home, scan::CtrlHome},
    {"End", scan::End, scan::CtrlEnd},
    {"PageUp", scan::PgUp, 132},
    {"PageDown", scan::PgDn, scan::CtrlPgDn},
    {"Insert", scan::Ins, 0},
    {"Delete", scan::Del, 0},
};

// The one character a key name types, or nothing when it names no character
// ("Shift", "Dead", "Unidentified", text of several characters).
std::optional<char32_t> singleCharacter(std::string_view key) {
  if (key.empty()) return std::nullopt;
  std::size_t i = 0;
  const std::optional<char32_t> cp = cp437::nextCodePoint(key, i);
  return i == key.size() ? cp : std::nullopt;
}

// Ctrl with a letter or one of the signs that had a control code on the PC.
KeyAction controlKey(char32_t c) {
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') {
    const auto code = static_cast<uint8_t>(c - 'a' + 1);
    return code == 3 ? of(Kind::Break) : press(Key::ch(code));
  }
  switch (c) {
    case '[': return press(Key::ch(27));
    case '\\': return press(Key::ch(28));
    case ']': return press(Key::ch(29));
    case '6': return press(Key::ch(30));
    case '-': return press(Key::ch(31));
    default: return of(Kind::None);
  }
}

// "F1" to "F10": the number, or 0.
int functionKey(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
  int n = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 10 ? n : 0;
}

}  // namespace

KeyAction mapKeyEvent(std::string_view key, Modifiers mods) {
  // Ctrl+Break comes as "Cancel"; Pause alone was Ctrl+Break's twin on the PC.
  if (key == "Pause" || key == "Cancel") return of(Kind::Break);
  if (mods.meta) return of(Kind::None);  // the system's and the browser's

  if (const int f = functionKey(key)) {
    if (mods.alt || (mods.shift && mods.ctrl)) return of(Kind::None);
    const int base = mods.ctrl ? 94 : (mods.shift ? 84 : scan::F1);  // PC: Shift+F1 84, Ctrl+F1 94
    return press(Key::extended(static_cast<uint8_t>(base + f - 1)));
  }
  for (const EditingKey& k : kEditingKeys) {
    if (key != k.name) continue;
    if (mods.alt) return of(Kind::None);
    const uint8_t s = mods.ctrl ? (mods.shift ? 0 : k.withCtrl) : k.plain;
    return s == 0 ? of(Kind::None) : press(Key::extended(s));
  }
  if (!mods.alt) {
    if (key == "Enter") return press(Key::ch(mods.ctrl ? 10 : 13));
    if (key == "Backspace") return press(Key::ch(mods.ctrl ? 127 : 8));
    if (key == "Tab") return mods.shift || mods.ctrl ? of(Kind::None) : press(Key::ch(9));
    if (key == "Escape") return press(Key::ch(27));
  }

  const std::optional<char32_t> c = singleCharacter(key);
  if (!c) return of(Kind::None);
  // Ctrl and Alt together are AltGr on many layouts: the character it types.
  if (mods.ctrl && !mods.alt) return mods.shift ? of(Kind::None) : controlKey(*c);
  if (mods.alt && !mods.ctrl) return of(Kind::None);  // the browser's menus
  if (const auto code = cp437::typedCode(*c)) return press(Key::ch(*code));
  return of(Kind::None);
}

KeyAction mapKeyName(std::string_view name) {
  const std::optional<headless::ScriptKey> k = headless::keyByName(std::string(name));
  if (!k) return of(Kind::None);
  return k->isBreak ? of(Kind::Break) : press(k->key);
}

}  // namespace gd::web
