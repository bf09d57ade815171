// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/sdl_keys.h"

#include <optional>

#include "console/cp437.h"

namespace gd::window {
namespace {

using pc::Named;

// The window's host keys: F12 quits, F11 and Alt+Enter toggle full screen.
constexpr pc::HostKeys kHostKeys{.quit = true, .fullscreen = true};

struct NamedSym {
  SDL_Keycode sym;
  Named key;
};
constexpr NamedSym kNamedSyms[] = {
    {SDLK_UP, Named::Up},         {SDLK_DOWN, Named::Down},         {SDLK_LEFT, Named::Left},
    {SDLK_RIGHT, Named::Right},   {SDLK_HOME, Named::Home},         {SDLK_END, Named::End},
    {SDLK_PAGEUP, Named::PgUp},   {SDLK_PAGEDOWN, Named::PgDn},     {SDLK_INSERT, Named::Ins},
    {SDLK_DELETE, Named::Del},    {SDLK_RETURN, Named::Enter},      {SDLK_KP_ENTER, Named::Enter},
    {SDLK_BACKSPACE, Named::Backspace}, {SDLK_TAB, Named::Tab},     {SDLK_ESCAPE, Named::Esc},
    {SDLK_PAUSE, Named::Pause},
};
// The keypad's editing keys, which type digits with Num Lock on.
constexpr NamedSym kKeypadSyms[] = {
    {SDLK_KP_8, Named::Up},   {SDLK_KP_2, Named::Down}, {SDLK_KP_4, Named::Left},
    {SDLK_KP_6, Named::Right}, {SDLK_KP_7, Named::Home}, {SDLK_KP_1, Named::End},
    {SDLK_KP_9, Named::PgUp}, {SDLK_KP_3, Named::PgDn}, {SDLK_KP_0, Named::Ins},
    {SDLK_KP_PERIOD, Named::Del},
};

std::optional<Named> named(SDL_Keycode sym, bool numLock) {
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return pc::functionKey(static_cast<int>(sym - SDLK_F1) + 1);
  for (const NamedSym& k : kNamedSyms) {
    if (k.sym == sym) return k.key;
  }
  if (numLock) return std::nullopt;
  for (const NamedSym& k : kKeypadSyms) {
    if (k.sym == sym) return k.key;
  }
  return std::nullopt;
}

}  // namespace

pc::Action mapKeyDown(SDL_Keycode sym, uint16_t mods) {
  const pc::Modifiers held{.shift = (mods & KMOD_SHIFT) != 0,
                           .ctrl = (mods & KMOD_CTRL) != 0,
                           .alt = (mods & (KMOD_ALT | KMOD_MODE)) != 0,
                           .super = (mods & KMOD_GUI) != 0};
  if (const std::optional<Named> key = named(sym, (mods & KMOD_NUM) != 0)) {
    return pc::namedKey(*key, held, kHostKeys);
  }
  // A key that types text comes as a text event; only Ctrl with one is a key
  // here (SDL's key codes for those keys are their characters).
  if (held.ctrl && sym >= 0 && sym < 128) return pc::characterKey(static_cast<char32_t>(sym), held);
  return {};
}

std::vector<uint8_t> mapText(std::string_view utf8) {
  std::vector<uint8_t> codes;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const cp437::CodePoint decoded = cp437::nextCodePoint(utf8, i);
    if (!decoded.ok()) continue;
    // A character with no code is left out (no refusal beep in the window).
    const pc::Action typed = pc::typed(decoded.value);
    if (typed.kind == pc::Action::Kind::Press) codes.push_back(typed.key.code);
  }
  return codes;
}

}  // namespace gd::window
