// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "frontends/web/web_keys.h"
#include "support/pc_actions.h"

namespace gd::web {
namespace {

using pc::Action;
using namespace pc::test;
using Kind = Action::Kind;

TEST(WebKeys, KeyEventsGiveThePcKeys) {
  const Modifiers none{}, shift{.shift = true}, ctrl{.ctrl = true}, alt{.alt = true},
      meta{.meta = true}, altGr{.ctrl = true, .alt = true}, ctrlShift{.shift = true, .ctrl = true};
  const struct {
    const char* key;
    Modifiers mods;
    Action want;
  } cases[] = {
      // Characters as the layout types them; Shift is already in the key.
      {"a", none, ch('a')},            {"L", shift, ch('L')},
      {"@", shift, ch('@')},           {"*", none, ch('*')},
      {" ", none, ch(32)},             {"7", none, ch('7')},
      {"é", none, ch(130)},            {"@", altGr, ch('@')},
      {"€", none, of(Kind::None)},     // no code-page-437 glyph
      {"♥", none, of(Kind::None)},     // a control code's glyph is not Ctrl+C
      // Arrows and the editing block; the keypad without Num Lock is named the same.
      {"ArrowUp", none, ext(72)},      {"ArrowDown", none, ext(80)},
      {"ArrowLeft", shift, ext(75)},   {"ArrowRight", none, ext(77)},
      {"Home", none, ext(71)},         {"End", none, ext(79)},
      {"PageUp", none, ext(73)},       {"PageDown", none, ext(81)},
      {"Insert", none, ext(82)},       {"Delete", none, ext(83)},
      {"End", ctrl, ext(117)},         {"PageDown", ctrl, ext(118)},
      {"Home", ctrl, ext(119)},        {"ArrowLeft", ctrl, ext(115)},
      {"ArrowRight", ctrl, ext(116)},  {"PageUp", ctrl, ext(132)},
      {"ArrowUp", ctrl, of(Kind::None)},
      // Function keys: plain, Shift, Ctrl; F11 and F12 stay the browser's.
      {"F1", none, ext(59)},           {"F10", none, ext(68)},
      {"F2", shift, ext(85)},          {"F3", ctrl, ext(96)},
      {"F1", ctrlShift, of(Kind::None)}, {"F11", none, of(Kind::None)},
      {"F12", none, of(Kind::None)},
      // Keys with a control code.
      {"Enter", none, ch(13)},         {"Enter", ctrl, ch(10)},
      {"Backspace", none, ch(8)},      {"Backspace", ctrl, ch(127)},
      {"Tab", none, ch(9)},            {"Tab", shift, of(Kind::None)},
      {"Escape", none, ch(27)},
      {"a", ctrl, ch(1)},              {"E", ctrl, ch(5)},
      {"[", ctrl, ch(27)},             {"\\", ctrl, ch(28)},
      {"]", ctrl, ch(29)},             {"6", ctrl, ch(30)},
      {"-", ctrl, ch(31)},
      // Break.
      {"c", ctrl, of(Kind::Break)},    {"Cancel", ctrl, of(Kind::Break)},
      {"Pause", none, of(Kind::Break)},
      // Left to the browser: its own shortcuts, modifiers, dead keys, text.
      {"a", alt, of(Kind::None)},      {"r", meta, of(Kind::None)},
      {"I", ctrlShift, of(Kind::None)}, {"Shift", shift, of(Kind::None)},
      // The browser's reload, address bar, find, new tab and close tab: the
      // game uses none of them.
      {"F5", none, of(Kind::None)},    {"r", ctrl, of(Kind::None)},
      {"R", ctrl, of(Kind::None)},     {"l", ctrl, of(Kind::None)},
      {"f", ctrl, of(Kind::None)},     {"t", ctrl, of(Kind::None)},
      {"w", ctrl, of(Kind::None)},     {"F5", ctrl, of(Kind::None)},
      {"Dead", none, of(Kind::None)},  {"Unidentified", none, of(Kind::None)},
      {"", none, of(Kind::None)},      {"ab", none, of(Kind::None)},
  };
  for (const auto& c : cases) {
    const Action got = mapKeyEvent(c.key, c.mods);
    EXPECT_EQ(got, c.want) << "key '" << c.key << "' shift " << c.mods.shift << " ctrl " << c.mods.ctrl
                           << " alt " << c.mods.alt;
  }
}

TEST(WebKeys, OnScreenKeysUseTheKeyScriptNames) {
  const struct {
    const char* name;
    Action want;
  } cases[] = {
      {"L", ch('L')},          {"*", ch('*')},      {"@", ch('@')},
      {"Space", ch(32)},       {"Enter", ch(13)},   {"Left", ext(75)},
      {"F1", ext(59)},         {"Break", of(Kind::Break)},
      {"Nonsense", of(Kind::None)}, {"", of(Kind::None)},
  };
  for (const auto& c : cases) EXPECT_EQ(mapKeyName(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace gd::web
