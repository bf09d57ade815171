#include "frontends/window/sdl_keys.h"

#include <optional>

#include "console/cp437.h"

namespace gd::window {
namespace {

using Kind = KeyAction::Kind;

KeyAction press(Key key) { return {Kind::Press, key}; }
KeyAction of(Kind kind) { return {kind, Key{}}; }

// The editing block as the PC keyboard gave it, alone and with Ctrl (0: the
// key gave nothing the game can read). Shift leaves these keys as they are.
struct EditingKey {
  SDL_Keycode sym;
  SDL_Keycode keypad;  // the same key on the keypad with Num Lock off
  uint8_t plain;
  uint8_t withCtrl;
};
constexpr EditingKey kEditingKeys[] = {
    {SDLK_UP, SDLK_KP_8, scan::Up, 0},
    {SDLK_DOWN, SDLK_KP_2, scan::Down, 0},
    {SDLK_LEFT, SDLK_KP_4, scan::Left, scan::CtrlLeft},
    {SDLK_RIGHT, SDLK_KP_6, scan::Right, scan::CtrlRight},
    {SDLK_HOME, SDLK_KP_7, scan::Home, scan::CtrlHome},
    {SDLK_END, SDLK_KP_1, scan::End, scan::CtrlEnd},
    {SDLK_PAGEUP, SDLK_KP_9, scan::PgUp, 132},
    {SDLK_PAGEDOWN, SDLK_KP_3, scan::PgDn, scan::CtrlPgDn},
    {SDLK_INSERT, SDLK_KP_0, scan::Ins, 0},
    {SDLK_DELETE, SDLK_KP_PERIOD, scan::Del, 0},
};

std::optional<KeyAction> editingKey(SDL_Keycode sym, bool numLock, bool shift, bool ctrl) {
  for (const EditingKey& k : kEditingKeys) {
    if (sym != k.sym && (numLock || sym != k.keypad)) continue;
    const uint8_t s = ctrl ? (shift ? 0 : k.withCtrl) : k.plain;
    return s == 0 ? of(Kind::None) : press(Key::extended(s));
  }
  return std::nullopt;
}

// Ctrl with a letter or one of the signs that had a control code on the PC.
KeyAction controlKey(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) {
    const auto code = static_cast<uint8_t>(sym - SDLK_a + 1);
    return code == 3 ? of(Kind::Break) : press(Key::ch(code));
  }
  switch (sym) {
    case SDLK_LEFTBRACKET: return press(Key::ch(27));
    case SDLK_BACKSLASH: return press(Key::ch(28));
    case SDLK_RIGHTBRACKET: return press(Key::ch(29));
    case SDLK_6: return press(Key::ch(30));
    case SDLK_MINUS: return press(Key::ch(31));
    default: return of(Kind::None);
  }
}

}  // namespace

KeyAction mapKeyDown(SDL_Keycode sym, uint16_t mods) {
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
    if (shift && ctrl) return of(Kind::None);
    const int base = ctrl ? 94 : (shift ? 84 : scan::F1);  // PC: Shift+F1 84, Ctrl+F1 94
    return press(Key::extended(static_cast<uint8_t>(base + (sym - SDLK_F1))));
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
