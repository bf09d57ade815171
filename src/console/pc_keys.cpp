// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/pc_keys.h"

#include "console/cp437.h"

namespace gd::pc {
namespace {

using Kind = Action::Kind;

// Returned wherever a key or combination gives the game nothing.
constexpr Action kNothing{};

// The extended scan codes of one editing key, alone and with Ctrl.
struct EditingCodes {
  uint8_t plain;
  uint8_t withCtrl;  // 0: nothing
};
// In the order of Named's editing block.
constexpr EditingCodes kEditing[] = {
    {scan::Up, 0},
    {scan::Down, 0},
    {scan::Left, scan::CtrlLeft},
    {scan::Right, scan::CtrlRight},
    {scan::Home, scan::CtrlHome},
    {scan::End, scan::CtrlEnd},
    {scan::PgUp, 132},
    {scan::PgDn, scan::CtrlPgDn},
    {scan::Ins, 0},
    {scan::Del, 0},
};

// Ctrl+Up, and Ctrl+Shift with any editing key, gave the game nothing.
Action editingKey(Named key, bool shift, bool ctrl) {
  // Indexes by Named's value, so the editing keys must be Named's first values, in this table's
  // order; namedKey reaches here only after every other key is handled.
  const EditingCodes& k = kEditing[static_cast<int>(key)];
  // Ctrl+Shift gives 0, and Ctrl alone uses withCtrl, which is 0 for Up, Down, Ins and Del: all of
  // these give nothing.
  const uint8_t s = ctrl ? (shift ? 0 : k.withCtrl) : k.plain;
  return s == 0 ? kNothing : Action::press(Key::extended(s));
}

// F1 to F10 (n = 1..10): plain, with Shift, with Ctrl; nothing with both.
Action functionKeyCode(int n, bool shift, bool ctrl) {
  if (shift && ctrl) return kNothing;
  // For example, Shift+F3 gives 84+3-1 = 86 and Ctrl+F10 gives 94+10-1 = 103.
  const int base = ctrl ? 94 : (shift ? 84 : scan::F1);  // PC: Shift+F1 84, Ctrl+F1 94
  return Action::press(Key::extended(static_cast<uint8_t>(base + n - 1)));
}

}  // namespace

// The order of checks matters. Pause breaks with any modifiers held. Alt+Enter alone toggles full
// screen only where the host allows it. Any other Alt or Super combination gives nothing. F11 and
// F12 belong to the host, and only then come the game's own keys.
Action namedKey(Named key, Modifiers mods, HostKeys host) {
  const bool shift = mods.shift, ctrl = mods.ctrl;
  if (key == Named::Pause) return Action::of(Kind::Break);
  if (key == Named::Enter && mods.alt && !shift && !ctrl && !mods.super) {
    return host.fullscreen ? Action::of(Kind::ToggleFullscreen) : kNothing;
  }
  if (mods.alt || mods.super) return kNothing;  // the game has no use for them
  switch (key) {
    case Named::F11:
      return host.fullscreen && !shift && !ctrl ? Action::of(Kind::ToggleFullscreen) : kNothing;
    case Named::F12:
      return host.quit && !shift && !ctrl ? Action::of(Kind::Quit) : kNothing;
    case Named::Enter:
      // With Ctrl, Enter and Backspace type their own control characters.
      return Action::press(Key::ch(ctrl ? kCtrlEnter : kEnter));
    case Named::Backspace:
      return Action::press(Key::ch(ctrl ? kCtrlBackspace : kBackspace));
    case Named::Tab:
      return shift || ctrl ? kNothing : Action::press(Key::ch(kTab));
    case Named::Esc:
      return Action::press(Key::ch(kEsc));
    default:
      break;
  }
  // Numbers F1 to F10 as 1 to 10 by their distance from F1, so they must be contiguous in Named.
  if (key >= Named::F1 && key <= Named::F10) {
    return functionKeyCode(static_cast<int>(key) - static_cast<int>(Named::F1) + 1, shift, ctrl);
  }
  return editingKey(key, shift, ctrl);
}

// Alt or Super, or Ctrl with Shift, gives nothing; Ctrl alone turns the character into a control
// code.
Action characterKey(char32_t c, Modifiers mods) {
  if (mods.alt || mods.super) return kNothing;
  if (mods.ctrl) {
    if (mods.shift) return kNothing;
    const std::optional<uint8_t> code = controlCode(c);
    return code ? controlKey(*code) : kNothing;
  }
  return typed(c);
}

Action controlKey(uint8_t code) {
  if (code == 0) return kNothing;
  // Ctrl+C breaks, as Pause does, instead of typing its code.
  if (code == kCtrlC) return Action::of(Kind::Break);
  return Action::press(Key::ch(code));
}

Action typed(char32_t cp) {
  // C0 and C1 control code points are dropped. A printable character with no code-page-437 code is
  // Refused, which the host plays as a beep.
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return kNothing;
  if (const std::optional<uint8_t> code = cp437::typedCode(cp)) return Action::press(Key::ch(*code));
  return Action::of(Kind::Refused);
}

std::optional<uint8_t> controlCode(char32_t c) {
  // Letters of either case map to 1 to 26, so 'M' becomes 'm' and then 13; the listed punctuation
  // gives 27 to 31, and anything else gives none.
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 1);
  switch (c) {
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    case '6': return 30;
    case '-': return 31;
    default: return std::nullopt;
  }
}

}  // namespace gd::pc
