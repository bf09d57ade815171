// SPDX-License-Identifier: GPL-3.0-or-later
// What the PC keyboard gave for its keys that type no text, alone and with
// Shift or Ctrl: the editing block, the function keys, and Ctrl with a letter
// or sign. One table for every front end that maps its own key events.
#pragma once
#include <cstdint>
#include <optional>

#include "console/keyboard.h"

namespace gd::pc {

enum class EditingKey { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del };

// The key an editing key gives; nothing where the PC gave the game nothing
// (Ctrl+Up, Ctrl+Shift with any of them). Shift leaves these keys as they are.
std::optional<Key> editingKey(EditingKey key, bool shift, bool ctrl);

// F1 to F10 (n = 1..10): plain, with Shift, with Ctrl; nothing with both.
std::optional<Key> functionKey(int n, bool shift, bool ctrl);

// Ctrl with a letter (either case) or one of the signs [ \ ] 6 - : its control
// code; nothing for other characters. Ctrl+C gives 3, which is Ctrl+Break.
std::optional<uint8_t> controlCode(char32_t c);
constexpr uint8_t kCtrlC = 3;

}  // namespace gd::pc
