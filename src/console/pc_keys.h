// SPDX-License-Identifier: GPL-3.0-or-later
// What the PC keyboard gave for its keys that type no text, alone and with
// Shift or Ctrl: the editing block, the function keys, and Ctrl with a letter
// or sign. One table for every front end that maps its own key events, and the
// one type every front end delivers its keys as.
#pragma once
#include <cstdint>
#include <optional>

#include "console/keyboard.h"

namespace gd::pc {

// What a front end makes of one key event: a PC key for the keyboard, or an
// action of the host around the game.
struct Action {
  enum class Kind : uint8_t {
    None,              // nothing for the game; a front end may leave the key to its system
    Press,             // `key` was pressed (by the keyboard's auto-repeat when `repeat`)
    Break,             // Ctrl+C, Ctrl+Break, Pause: the PC's Ctrl+Break
    Refused,           // a character with no code-page-437 code: the line editor's beep
    Quit,              // the host's quit key (F12): the run ends
    ToggleFullscreen,  // F11, Alt+Enter, where the front end has a full screen
    Suspend,           // Ctrl+Z, where the front end can stop the program (the terminal)
  };
  Kind kind = Kind::None;
  Key key{};
  bool repeat = false;

  static constexpr Action press(Key k, bool repeat = false) { return {Kind::Press, k, repeat}; }
  static constexpr Action of(Kind kind) { return {kind, Key{}, false}; }
  bool operator==(const Action&) const = default;
};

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
