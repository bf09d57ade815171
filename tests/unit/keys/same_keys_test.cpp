// SPDX-License-Identifier: GPL-3.0-or-later
// One key pressed in the terminal, the window and the page gives the same PC
// key: one table of keys, each as the three front ends receive it.
#include <string>
#include <variant>
#include <vector>

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include "frontends/terminal/key_decoder.h"
#include "frontends/web/web_keys.h"
#include "frontends/window/sdl_keys.h"
#include "support/pc_actions.h"

namespace gd {
namespace {

using pc::Action;
using namespace pc::test;
using Kind = Action::Kind;

// What the terminal makes of bytes that hold one key (nothing: no input).
Action fromTerminal(const std::string& bytes) {
  term::KeyDecoder decoder;
  std::vector<term::Input> out;
  decoder.feed(bytes, out);
  // Expiring flushes input still pending after the bytes, which the lone "\x1b" Esc case relies on
  // to come out as a key.
  decoder.expire(out);
  if (out.empty()) return {};
  // One key must decode to exactly one input. More would mean its bytes were split into several
  // keys.
  EXPECT_EQ(out.size(), 1u);
  const auto* key = std::get_if<Action>(&out.front());
  if (key == nullptr) ADD_FAILURE() << "not a key";
  // After a non-key input is reported, an empty Action is returned so the comparison fails instead
  // of crashing.
  return key != nullptr ? *key : Action{};
}

// A key as SDL reports it: its key event, and the text event that follows
// the key event of a key that types.
struct WindowKey {
  SDL_Keycode sym;
  uint16_t mods = KMOD_NONE;
  // A null text marks a key that does not type, so its key event alone decides the result.
  const char* text = nullptr;
};

Action fromWindow(const WindowKey& k) {
  const Action down = window::mapKeyDown(k.sym, k.mods);
  // For a typing key, the key event must map to nothing and the text supplies the code. Text that
  // maps to anything but one code counts as no key.
  if (k.text == nullptr) return down;
  EXPECT_EQ(down, Action{}) << "a key that types comes with its text";
  const std::vector<uint8_t> codes = window::mapText(k.text);
  return codes.size() == 1 ? ch(codes[0]) : Action{};
}

TEST(SameKeys, EveryFrontEndGivesThePcKeyOfTheSameKey) {
  // Left-side SDL modifier bits; the web equivalents are set through designated initializers.
  constexpr uint16_t shift = KMOD_LSHIFT, ctrl = KMOD_LCTRL, alt = KMOD_LALT;
  const web::Modifiers none{}, webShift{.shift = true}, webCtrl{.ctrl = true}, webAlt{.alt = true},
      webCtrlShift{.shift = true, .ctrl = true};
  const struct {
    const char* name;
    std::vector<std::string> terminal;  // every way a terminal sends it
    WindowKey window;
    const char* webKey;
    web::Modifiers webMods;
    // An empty Action means that key combination must give no PC key in any of the three front
    // ends.
    Action want;
  } cases[] = {
      // The editing block, alone, with Shift, with Ctrl.
      {"Left", {"\x1b[D", "\x1bOD"}, {SDLK_LEFT}, "ArrowLeft", none, ext(scan::Left)},
      {"Shift+Right", {"\x1b[1;2C"}, {SDLK_RIGHT, shift}, "ArrowRight", webShift, ext(scan::Right)},
      {"Ctrl+Left", {"\x1b[1;5D"}, {SDLK_LEFT, ctrl}, "ArrowLeft", webCtrl, ext(scan::CtrlLeft)},
      {"Ctrl+Up", {"\x1b[1;5A"}, {SDLK_UP, ctrl}, "ArrowUp", webCtrl, {}},
      {"Alt+Up", {"\x1b[1;3A"}, {SDLK_UP, alt}, "ArrowUp", webAlt, {}},
      {"PgUp", {"\x1b[5~"}, {SDLK_PAGEUP}, "PageUp", none, ext(scan::PgUp)},
      {"Ctrl+PgUp", {"\x1b[5;5~"}, {SDLK_PAGEUP, ctrl}, "PageUp", webCtrl, ext(132)},
      {"PgDn", {"\x1b[6~"}, {SDLK_PAGEDOWN}, "PageDown", none, ext(scan::PgDn)},
      {"Home", {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}, {SDLK_HOME}, "Home", none, ext(scan::Home)},
      {"Ctrl+End", {"\x1b[1;5F", "\x1b[4;5~"}, {SDLK_END, ctrl}, "End", webCtrl, ext(scan::CtrlEnd)},
      {"Del", {"\x1b[3~"}, {SDLK_DELETE}, "Delete", none, ext(scan::Del)},
      {"keypad 8 without Num Lock", {"\x1b[57419u"}, {SDLK_KP_8}, "ArrowUp", none, ext(scan::Up)},
      // Function keys.
      {"F1", {"\x1bOP", "\x1b[11~", "\x1b[[A", "\x1b[P"}, {SDLK_F1}, "F1", none, ext(scan::F1)},
      {"Shift+F2", {"\x1b[1;2Q"}, {SDLK_F2, shift}, "F2", webShift, ext(85)},
      {"Ctrl+F10", {"\x1b[21;5~"}, {SDLK_F10, ctrl}, "F10", webCtrl, ext(103)},
      {"Ctrl+Shift+F1", {"\x1b[1;6P"}, {SDLK_F1, ctrl | shift}, "F1", webCtrlShift, {}},
      {"Alt+F1", {"\x1b[1;3P"}, {SDLK_F1, alt}, "F1", webAlt, {}},
      // Keys with a control code.
      {"Enter", {"\r", "\x1b[13u", "\x1bOM"}, {SDLK_RETURN}, "Enter", none, ch(13)},
      {"Ctrl+Enter", {"\n", "\x1b[13;5u"}, {SDLK_RETURN, ctrl}, "Enter", webCtrl, ch(10)},
      {"Backspace", {"\x7f", "\x1b[127u"}, {SDLK_BACKSPACE}, "Backspace", none, ch(8)},
      {"Ctrl+Backspace", {"\x1b[127;5u"}, {SDLK_BACKSPACE, ctrl}, "Backspace", webCtrl, ch(127)},
      {"Tab", {"\t", "\x1b[9u"}, {SDLK_TAB}, "Tab", none, ch(9)},
      {"Shift+Tab", {"\x1b[9;2u"}, {SDLK_TAB, shift}, "Tab", webShift, {}},
      {"Ctrl+Tab", {"\x1b[9;5u"}, {SDLK_TAB, ctrl}, "Tab", webCtrl, {}},
      {"Esc", {"\x1b", "\x1b[27u"}, {SDLK_ESCAPE}, "Escape", none, ch(27)},
      {"Ctrl+A", {"\x01", "\x1b[97;5u"}, {SDLK_a, ctrl}, "a", webCtrl, ch(1)},
      {"Ctrl+[", {"\x1b[91;5u"}, {SDLK_LEFTBRACKET, ctrl}, "[", webCtrl, ch(27)},
      {"Ctrl+C is Ctrl+Break", {"\x03", "\x1b[99;5u"}, {SDLK_c, ctrl}, "c", webCtrl, Action::of(Kind::Break)},
      {"Ctrl+Shift+A", {"\x1b[97;6u"}, {SDLK_a, ctrl | shift}, "A", webCtrlShift, {}},
      {"Alt+A", {"\x1b" "a", "\x1b[97;3u"}, {SDLK_a, alt}, "a", webAlt, {}},
      // Keys that type, among them the keys of watching a recording.
      {"Space", {" ", "\x1b[32u"}, {SDLK_SPACE, KMOD_NONE, " "}, " ", none, ch(' ')},
      {"Shift+L", {"L", "\x1b[108;2u", "\x1b[108:76;2;76u"}, {SDLK_l, shift, "L"}, "L", webShift, ch('L')},
      {"[", {"[", "\x1b[91u"}, {SDLK_LEFTBRACKET, KMOD_NONE, "["}, "[", none, ch('[')},
      {"]", {"]", "\x1b[93u"}, {SDLK_RIGHTBRACKET, KMOD_NONE, "]"}, "]", none, ch(']')},
      {"-", {"-", "\x1b[45u"}, {SDLK_MINUS, KMOD_NONE, "-"}, "-", none, ch('-')},
      {"+", {"+", "\x1b[61:43;2u"}, {SDLK_EQUALS, shift, "+"}, "+", webShift, ch('+')},
      {".", {".", "\x1b[46u"}, {SDLK_PERIOD, KMOD_NONE, "."}, ".", none, ch('.')},
      {"e acute", {"\xc3\xa9", "\x1b[233u"}, {SDLK_e, KMOD_NONE, "\xc3\xa9"}, "\xc3\xa9", none, ch(130)},
  };
  for (const auto& c : cases) {
    // Each terminal encoding of the key is checked separately, and failing bytes are printed
    // escaped.
    for (const std::string& bytes : c.terminal) {
      EXPECT_EQ(fromTerminal(bytes), c.want) << c.name << ": terminal " << testing::PrintToString(bytes);
    }
    EXPECT_EQ(fromWindow(c.window), c.want) << c.name << ": window";
    // The page receives the key's name string together with its modifier flags.
    EXPECT_EQ(web::mapKeyEvent(c.webKey, c.webMods), c.want) << c.name << ": page";
  }
}

}  // namespace
}  // namespace gd
