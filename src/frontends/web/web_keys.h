// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's key events as PC keys: KeyboardEvent.key names the key as the
// player's layout types it ("a", "@", "ArrowLeft", "F1"), so the characters
// come out right for any layout; the editing and function keys, Enter,
// Backspace, Tab, Esc and Ctrl with a letter are mapped as the PC keyboard
// gave them. The page's on-screen keys use the key-script names.
#pragma once
#include <string_view>

#include "console/pc_keys.h"

namespace gd::web {

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// A keydown event's `key` with the modifiers held.
pc::Action mapKeyEvent(std::string_view key, Modifiers mods);

// A key as a key script names it ("L", "Space", "Enter", "F1"); unknown
// names give nothing.
pc::Action mapKeyName(std::string_view name);

}  // namespace gd::web
