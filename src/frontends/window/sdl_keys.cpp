// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/sdl_keys.h"

#include <optional>

#include "console/cp437.h"
#include "console/pc_keys.h"

namespace gd::window {
namespace {

using pc::Action;
using Kind = Action::Kind;

Action press(Key key) { return Action::press(key); }
Action of(Kind kind) { return Action::of(kind); }

// The editing block's keys, and the same keys on the keypad with Num Lock off.
struct EditingSym {
  SDL_Keycode sym;
  SDL_Keycode keypad;
  pc::EditingKey key;
};
constexpr EditingSym kEditingSyms[] = {
    {SDLK_UP, SDLK_KP_8, pc::EditingKey::Up},
    {SDLK_DOWN, SDLK_KP_2, pc::EditingKey::Down},
    {SDLK_LEFT, SDLK_KP_4, pc::EditingKey::Left},
    {SDLK_RIGHT, SDLK_KP_6, pc::EditingKey::Right},
    {SDLK_HOME, SDLK_KP_7, pc::EditingKey::Home},
    {SDLK_END, SDLK_KP_1, pc::EditingKey::End},
    {SDLK_PAGEUP, SDLK_KP_9, pc::EditingKey::PgUp},
    {SDLK_PAGEDOWN, SDLK_KP_3, pc::EditingKey::PgDn},
    {SDLK_INSERT, SDLK_KP_0, pc::EditingKey::Ins},
    {SDLK_DELETE, SDLK_KP_PERIOD, pc::EditingKey::Del},
};

std::optional<Action> editingKey(SDL_Keycode sym, bool numLock, bool shift, bool ctrl) {
  for (const EditingSym& k : kEditingSyms) {
    if (sym != k.sym && (numLock || sym != k.keypad)) continue;
    const std::optional<Key> key = pc::editingKey(k.key, shift, ctrl);
    return key ? press(*key) : of(Kind::None);
  }
  return std::nullopt;
}

// Ctrl with a letter or one of the signs that had a control code on the PC.
Action controlKey(SDL_Keycode sym) {
  // SDL's key codes for these keys are their characters.
  if (sym < 0 || sym > 127) return of(Kind::None);
  const std::optional<uint8_t> code = pc::controlCode(static_cast<char32_t>(sym));
  if (!code) return of(Kind::None);
  return *code == pc::kCtrlC ? of(Kind::Break) : press(Key::ch(*code));
}

}  // namespace

Action mapKeyDown(SDL_Keycode sym, uint16_t mods) {
  const bool shift = (mods & KMOD_SHIFT) != 0;
  const bool ctrl = (mods & KMOD_CTRL) != 0;
  const bool alt = (mods & (KMOD_ALT | KMOD_MODE)) != 0;
  const bool gui = (mods & KMOD_GUI) != 0;
  const bool numLock = (mods & KMOD_NUM) != 0;

  if (sym == SDLK_PAUSE) return of(Kind::Break);  // Ctrl+Pause is Ctrl+Break
  if (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && !ctrl && !shift && !gui) {
    return of(Kind::ToggleFullscreen);
  }
  if (alt || gui) return of(Kind::None);  // the game has no use for them

  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    const std::optional<Key> key = pc::functionKey(static_cast<int>(sym - SDLK_F1) + 1, shift, ctrl);
    return key ? press(*key) : of(Kind::None);
  }
  if (sym == SDLK_F11) return shift || ctrl ? of(Kind::None) : of(Kind::ToggleFullscreen);
  if (sym == SDLK_F12) return shift || ctrl ? of(Kind::None) : of(Kind::Quit);

  if (auto k = editingKey(sym, numLock, shift, ctrl)) return *k;
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return press(Key::ch(ctrl ? 10 : 13));
    case SDLK_BACKSPACE: return press(Key::ch(ctrl ? 127 : 8));
    case SDLK_TAB: return shift || ctrl ? of(Kind::None) : press(Key::ch(9));
    case SDLK_ESCAPE: return press(Key::ch(27));
    default: break;
  }
  if (ctrl && !shift) return controlKey(sym);
  return of(Kind::None);
}

std::vector<uint8_t> mapText(std::string_view utf8) {
  std::vector<uint8_t> codes;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::optional<char32_t> decoded = cp437::nextCodePoint(utf8, i);
    if (!decoded) continue;
    const char32_t cp = *decoded;
    if (cp < 32 || cp == 127 || (cp >= 0x80 && cp < 0xA0)) continue;  // controls come as keys
    if (auto code = cp437::typedCode(cp)) codes.push_back(*code);
  }
  return codes;
}

}  // namespace gd::window
