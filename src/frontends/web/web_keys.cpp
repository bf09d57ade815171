// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/web/web_keys.h"

#include <optional>
#include <string>

#include "console/cp437.h"
#include "console/key_script.h"
#include "console/pc_keys.h"

namespace gd::web {
namespace {

using Kind = KeyAction::Kind;

KeyAction press(Key key) { return {Kind::Press, key}; }
KeyAction of(Kind kind) { return {kind, Key{}}; }

// The editing block's key names (the keypad's keys with Num Lock off come
// named as these).
struct EditingName {
  std::string_view name;
  pc::EditingKey key;
};
constexpr EditingName kEditingNames[] = {
    {"ArrowUp", pc::EditingKey::Up},       {"ArrowDown", pc::EditingKey::Down},
    {"ArrowLeft", pc::EditingKey::Left},   {"ArrowRight", pc::EditingKey::Right},
    {"Home", pc::EditingKey::Home},        {"End", pc::EditingKey::End},
    {"PageUp", pc::EditingKey::PgUp},      {"PageDown", pc::EditingKey::PgDn},
    {"Insert", pc::EditingKey::Ins},       {"Delete", pc::EditingKey::Del},
};

KeyAction pressed(const std::optional<Key>& key) { return key ? press(*key) : of(Kind::None); }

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
  const std::optional<uint8_t> code = pc::controlCode(c);
  if (!code) return of(Kind::None);
  return *code == pc::kCtrlC ? of(Kind::Break) : press(Key::ch(*code));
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

// The browser's keys that the game has no use for: reload (F5 with or
// without Ctrl, Ctrl+R), the address bar (Ctrl+L), find (Ctrl+F), a new tab
// (Ctrl+T) and closing the tab (Ctrl+W). Left to the browser, whatever the
// Shift key. Ctrl+C stays Ctrl+Break, as in the terminal.
bool browserKey(std::string_view key, Modifiers mods) {
  if (mods.alt) return false;
  if (key == "F5") return true;
  if (!mods.ctrl || key.size() != 1) return false;
  switch (key[0]) {
    case 'r': case 'R': case 'l': case 'L': case 'f': case 'F': case 't': case 'T': case 'w': case 'W':
      return true;
    default:
      return false;
  }
}

}  // namespace

KeyAction mapKeyEvent(std::string_view key, Modifiers mods) {
  // Ctrl+Break comes as "Cancel"; Pause alone was Ctrl+Break's twin on the PC.
  if (key == "Pause" || key == "Cancel") return of(Kind::Break);
  if (mods.meta) return of(Kind::None);  // the system's and the browser's
  if (browserKey(key, mods)) return of(Kind::None);

  if (const int f = functionKey(key)) {
    return mods.alt ? of(Kind::None) : pressed(pc::functionKey(f, mods.shift, mods.ctrl));
  }
  for (const EditingName& k : kEditingNames) {
    if (key != k.name) continue;
    return mods.alt ? of(Kind::None) : pressed(pc::editingKey(k.key, mods.shift, mods.ctrl));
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
  const std::optional<keyscript::ScriptKey> k = keyscript::keyByName(std::string(name));
  if (!k) return of(Kind::None);
  return k->isBreak ? of(Kind::Break) : press(k->key);
}

}  // namespace gd::web
