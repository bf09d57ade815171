// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include "frontends/window/sdl_keys.h"
#include "support/pc_actions.h"

namespace gd::window {
namespace {

using pc::Action;
using namespace pc::test;
using Kind = Action::Kind;

TEST(SdlKeys, KeyEventsGiveThePcKeyStrings) {
  constexpr uint16_t none = KMOD_NONE, shift = KMOD_LSHIFT, ctrl = KMOD_LCTRL, rctrl = KMOD_RCTRL,
                     alt = KMOD_LALT, num = KMOD_NUM, caps = KMOD_CAPS;
  const struct {
    SDL_Keycode sym;
    uint16_t mods;
    Action want;
  } cases[] = {
      // Arrows and the editing block; Shift and Caps Lock leave them alone.
      {SDLK_UP, none, ext(72)},          {SDLK_DOWN, none, ext(80)},
      {SDLK_LEFT, shift, ext(75)},       {SDLK_RIGHT, caps, ext(77)},
      {SDLK_HOME, none, ext(71)},        {SDLK_END, none, ext(79)},
      {SDLK_PAGEUP, none, ext(73)},      {SDLK_PAGEDOWN, none, ext(81)},
      {SDLK_INSERT, none, ext(82)},      {SDLK_DELETE, none, ext(83)},
      // With Ctrl, as the PC keyboard gave them.
      {SDLK_END, ctrl, ext(117)},        {SDLK_PAGEDOWN, rctrl, ext(118)},
      {SDLK_HOME, ctrl, ext(119)},       {SDLK_LEFT, ctrl, ext(115)},
      {SDLK_RIGHT, ctrl, ext(116)},      {SDLK_PAGEUP, ctrl, ext(132)},
      {SDLK_UP, ctrl, of(Kind::None)},
      // The keypad: editing keys with Num Lock off, text (left to text events) with it on.
      {SDLK_KP_8, none, ext(72)},        {SDLK_KP_4, none, ext(75)},
      {SDLK_KP_PERIOD, none, ext(83)},   {SDLK_KP_0, none, ext(82)},
      {SDLK_KP_8, num, of(Kind::None)},  {SDLK_KP_ENTER, num, ch(13)},
      // Function keys: plain, Shift, Ctrl.
      {SDLK_F1, none, ext(59)},          {SDLK_F10, none, ext(68)},
      {SDLK_F2, shift, ext(85)},         {SDLK_F3, ctrl, ext(96)},
      {SDLK_F1, shift | ctrl, of(Kind::None)},
      // Keys with a control code.
      {SDLK_RETURN, none, ch(13)},       {SDLK_RETURN, ctrl, ch(10)},
      {SDLK_BACKSPACE, none, ch(8)},     {SDLK_BACKSPACE, ctrl, ch(127)},
      {SDLK_TAB, none, ch(9)},           {SDLK_TAB, shift, of(Kind::None)},
      {SDLK_ESCAPE, none, ch(27)},
      {SDLK_a, ctrl, ch(1)},             {SDLK_e, ctrl, ch(5)},
      {SDLK_n, rctrl, ch(14)},           {SDLK_r, ctrl, ch(18)},
      {SDLK_LEFTBRACKET, ctrl, ch(27)},  {SDLK_BACKSLASH, ctrl, ch(28)},
      {SDLK_RIGHTBRACKET, ctrl, ch(29)}, {SDLK_6, ctrl, ch(30)},
      {SDLK_MINUS, ctrl, ch(31)},
      // Break and the host's own keys.
      {SDLK_c, ctrl, of(Kind::Break)},   {SDLK_PAUSE, ctrl, of(Kind::Break)},
      {SDLK_PAUSE, none, of(Kind::Break)},
      {SDLK_F12, none, of(Kind::Quit)},  {SDLK_F11, none, of(Kind::ToggleFullscreen)},
      {SDLK_RETURN, alt, of(Kind::ToggleFullscreen)},
      // Keys that type text come with a text event, not from here.
      {SDLK_a, none, of(Kind::None)},    {SDLK_a, shift, of(Kind::None)},
      {SDLK_SPACE, none, of(Kind::None)}, {SDLK_2, none, of(Kind::None)},
      {SDLK_a, ctrl | shift, of(Kind::None)},
      // Alt and the Windows key: nothing for the game.
      {SDLK_UP, alt, of(Kind::None)},    {SDLK_a, alt | ctrl, of(Kind::None)},
      {SDLK_F1, KMOD_LGUI, of(Kind::None)},
  };
  for (const auto& c : cases) {
    const Action got = mapKeyDown(c.sym, c.mods);
    EXPECT_EQ(got, c.want) << SDL_GetKeyName(c.sym) << " mods " << c.mods << ": kind "
                           << int(got.kind) << " code " << int(got.key.code) << " scan "
                           << int(got.key.scan);
  }
}

TEST(SdlKeys, TextBecomesCodePage437Codes) {
  const struct {
    const char* utf8;
    std::vector<uint8_t> codes;
  } cases[] = {
      {"G", {'G'}},
      {"g", {'g'}},
      {" ", {32}},
      {"@*", {'@', '*'}},
      {"é", {130}},                   // a letter the character set has
      {"ß", {225}},
      {"\xE2\x82\xAC", {}},           // the euro sign has no code: dropped
      {"\xE2\x86\x90\xE2\x99\xA5\xE2\x8C\x82", {}},  // ← ♥ ⌂ would act as Esc, Ctrl+C, Del
      {"a\xE2\x82\xAC" "b", {'a', 'b'}},
      {"\x7F\x1B", {}},               // control characters come as keys
      {"\xC3", {}},                   // a broken character
      {"\xFF" "A", {'A'}},
      {"\xE0\x81\x81", {}},         // an overlong form of A
  };
  for (const auto& c : cases) EXPECT_EQ(mapText(c.utf8), c.codes) << c.utf8;
}

}  // namespace
}  // namespace gd::window
