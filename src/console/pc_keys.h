// SPDX-License-Identifier: GPL-3.0-or-later
// What the PC keyboard gave for its keys, alone and with Shift or Ctrl: the
// editing block, the function keys, Enter, Backspace, Tab and Esc, Ctrl with a
// letter or sign, and typed text. The one table for every front end, which
// only names its key events, and the one type every front end delivers its
// keys as.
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

// The codes of the keys that type a control character.
constexpr uint8_t kCtrlC = 3, kBackspace = 8, kTab = 9, kCtrlEnter = 10, kEnter = 13, kEsc = 27,
                  kCtrlBackspace = 127;

// The keys that type no text, by the names every front end knows them by.
enum class Named : uint8_t {
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,  // the editing block
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Enter, Backspace, Tab, Esc,
  Pause,  // Pause, and Ctrl+Break
};
// The function key Fn, n = 1..12.
constexpr Named functionKey(int n) { return static_cast<Named>(static_cast<int>(Named::F1) + n - 1); }

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool super = false;  // the system's key (Windows, Command, Meta)
};

// The host actions a front end has keys for; the keys of the others give
// nothing (a browser keeps its F11 and F12).
struct HostKeys {
  bool quit = false;        // F12
  bool fullscreen = false;  // F11, Alt+Enter
};

// A named key with the modifiers held, as the PC keyboard gave it: Shift
// leaves the editing keys as they are; Ctrl gives the Ctrl codes of the
// editing and function keys, Ctrl+Enter 10 and Ctrl+Backspace 127; Pause is
// Ctrl+Break with anything held; Alt and Super give nothing (Alt+Enter is the
// host's full screen); F11 and F12 are the host's where it has them.
Action namedKey(Named key, Modifiers mods, HostKeys host);

// A key that types a character `c`, with the modifiers held (AltGr counts as
// the character it types, not as Ctrl+Alt): with Ctrl its control code (Ctrl+C
// is Ctrl+Break); with Alt, Super or Ctrl+Shift nothing; alone, typed(c).
Action characterKey(char32_t c, Modifiers mods);

// A control code as a key gave it (a terminal's control byte): Ctrl+C is
// Ctrl+Break, 0 (Ctrl+Space) gives nothing.
Action controlKey(uint8_t code);

// A character typed as text: its code-page-437 code; Refused where it has
// none; nothing for a control character, which comes as a key.
Action typed(char32_t cp);

// Ctrl with a letter (either case) or one of the signs [ \ ] 6 - : its control
// code; nothing for other characters.
std::optional<uint8_t> controlCode(char32_t c);

}  // namespace gd::pc
