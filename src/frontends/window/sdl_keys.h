// SPDX-License-Identifier: GPL-3.0-or-later
// SDL key events as PC keys. Keys that type a character (letters, digits,
// signs, space, keypad digits with Num Lock) are left to SDL's text events so
// that Shift, Caps Lock and the keyboard layout come out right; the rest (the
// editing and function keys, Enter, Backspace, Tab, Esc, Ctrl with a letter)
// are named here from their key codes and given as the PC key table says.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include <SDL_keycode.h>

#include "console/pc_keys.h"

namespace gd::window {

// A key pressed, with the modifiers held (SDL_Keymod bits).
pc::Action mapKeyDown(SDL_Keycode sym, uint16_t mods);

// The characters of a text event as code-page-437 codes. Control characters
// and characters with no code-page-437 glyph are left out.
std::vector<uint8_t> mapText(std::string_view utf8);

}  // namespace gd::window
