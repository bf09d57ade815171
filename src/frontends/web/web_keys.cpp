// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/web/web_keys.h"

#include <optional>
#include <string>

#include "console/cp437.h"
#include "console/key_script.h"

namespace gd::web {
namespace {

using pc::Action;
using pc::Named;

// The browser keeps F11, F12 and Alt+Enter: the page has no host keys.
constexpr pc::HostKeys kHostKeys{};

// The names of the keys that type no text (the keypad's keys with Num Lock
// off come named as the editing block's).
struct NamedKey {
  std::string_view name;
  Named key;
};
constexpr NamedKey kNamedKeys[] = {
    {"ArrowUp", Named::Up},     {"ArrowDown", Named::Down}, {"ArrowLeft", Named::Left},
    {"ArrowRight", Named::Right}, {"Home", Named::Home},    {"End", Named::End},
    {"PageUp", Named::PgUp},    {"PageDown", Named::PgDn},  {"Insert", Named::Ins},
    {"Delete", Named::Del},     {"Enter", Named::Enter},    {"Backspace", Named::Backspace},
    {"Tab", Named::Tab},        {"Escape", Named::Esc},     {"Pause", Named::Pause},
    {"Cancel", Named::Pause},  // Ctrl+Break
};

// "F1" to "F12": the number, or 0.
int functionKeyNumber(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
  int n = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 12 ? n : 0;
}

std::optional<Named> named(std::string_view key) {
  if (const int f = functionKeyNumber(key)) return pc::functionKey(f);
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == key) return k.key;
  }
  return std::nullopt;
}

// The one character a key name types, or nothing when it names no character
// ("Shift", "Dead", "Unidentified", text of several characters).
std::optional<char32_t> singleCharacter(std::string_view key) {
  if (key.empty()) return std::nullopt;
  std::size_t i = 0;
  const cp437::CodePoint c = cp437::nextCodePoint(key, i);
  if (!c.ok() || i != key.size()) return std::nullopt;
  return c.value;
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

Action mapKeyEvent(std::string_view key, Modifiers mods) {
  if (browserKey(key, mods)) return {};
  pc::Modifiers held{.shift = mods.shift, .ctrl = mods.ctrl, .alt = mods.alt, .super = mods.meta};
  if (const std::optional<Named> k = named(key)) return pc::namedKey(*k, held, kHostKeys);

  const std::optional<char32_t> c = singleCharacter(key);
  if (!c) return {};
  // Ctrl and Alt together are AltGr on many layouts: the character it types.
  if (held.ctrl && held.alt) held = {.super = held.super};
  const Action action = pc::characterKey(*c, held);
  // A character with no code is left to the browser.
  return action.kind == Action::Kind::Refused ? Action{} : action;
}

Action mapKeyName(std::string_view name) {
  const std::optional<headless::ScriptKey> k = headless::keyByName(std::string(name));
  if (!k) return {};
  return k->isBreak ? Action::of(Action::Kind::Break) : Action::press(k->key);
}

}  // namespace gd::web
