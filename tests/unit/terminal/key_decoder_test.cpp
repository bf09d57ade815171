// SPDX-License-Identifier: GPL-3.0-or-later
// Byte sequences from real terminals to PC key strings, whole and split.
#include "frontends/terminal/key_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/pc_actions.h"

namespace gd::term {
namespace {

using Act = pc::Action::Kind;
using Rep = Report::Kind;

Input ch(uint8_t c) { return pc::Action::press(Key::ch(c)); }
Input ext(uint8_t s) { return pc::Action::press(Key::extended(s)); }
Input rep(Key k) { return pc::Action::press(k, true); }
Input of(Act k) { return pc::Action::of(k); }
Input of(Rep k, int v = 0) { return Report{k, v}; }
Input pasted(uint8_t c) { return Pasted{Key::ch(c)}; }

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Input> events;
};

std::vector<Input> decodeWhole(const std::string& bytes) {
  KeyDecoder d;
  std::vector<Input> out;
  d.feed(bytes, out);
  d.expire(out);
  return out;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Arrows in normal and application cursor mode.
      {"up", "\x1b[A", {ext(scan::Up)}},
      {"up ss3", "\x1bOA", {ext(scan::Up)}},
      {"down", "\x1b[B", {ext(scan::Down)}},
      {"right ss3", "\x1bOC", {ext(scan::Right)}},
      {"left", "\x1b[D", {ext(scan::Left)}},
      {"shift+left stays left", "\x1b[1;2D", {ext(scan::Left)}},
      // Home and End in every variant.
      {"home csi", "\x1b[H", {ext(scan::Home)}},
      {"home ss3", "\x1bOH", {ext(scan::Home)}},
      {"home 1~", "\x1b[1~", {ext(scan::Home)}},
      {"home 7~", "\x1b[7~", {ext(scan::Home)}},
      {"end csi", "\x1b[F", {ext(scan::End)}},
      {"end ss3", "\x1bOF", {ext(scan::End)}},
      {"end 4~", "\x1b[4~", {ext(scan::End)}},
      {"end 8~", "\x1b[8~", {ext(scan::End)}},
      {"pgup", "\x1b[5~", {ext(scan::PgUp)}},
      {"pgdn", "\x1b[6~", {ext(scan::PgDn)}},
      {"ins", "\x1b[2~", {ext(scan::Ins)}},
      {"del", "\x1b[3~", {ext(scan::Del)}},
      {"ctrl+end", "\x1b[1;5F", {ext(scan::CtrlEnd)}},
      {"ctrl+end 4~", "\x1b[4;5~", {ext(scan::CtrlEnd)}},
      {"ctrl+pgdn", "\x1b[6;5~", {ext(scan::CtrlPgDn)}},
      {"ctrl+home", "\x1b[1;5H", {ext(scan::CtrlHome)}},
      // Function keys: xterm/VTE/alacritty/tmux, rxvt style, Linux console, kitty.
      {"f1 ss3", "\x1bOP", {ext(59)}},
      {"f1 11~", "\x1b[11~", {ext(59)}},
      {"f1 linux", "\x1b[[A", {ext(59)}},
      {"f1 kitty", "\x1b[P", {ext(59)}},
      {"f2 ss3", "\x1bOQ", {ext(60)}},
      {"f3 ss3", "\x1bOR", {ext(61)}},
      {"f3 13~", "\x1b[13~", {ext(61)}},
      {"f4 ss3", "\x1bOS", {ext(62)}},
      {"f5 linux", "\x1b[[E", {ext(63)}},
      {"f5", "\x1b[15~", {ext(63)}},
      {"f6", "\x1b[17~", {ext(64)}},
      {"f7", "\x1b[18~", {ext(65)}},
      {"f8", "\x1b[19~", {ext(66)}},
      {"f9", "\x1b[20~", {ext(67)}},
      {"f10", "\x1b[21~", {ext(68)}},
      {"shift+f1", "\x1b[1;2P", {ext(84)}},
      {"ctrl+f10", "\x1b[21;5~", {ext(103)}},
      {"f12 quits", "\x1b[24~", {of(Act::Quit)}},
      // Plain keys.
      {"enter", "\r", {ch(13)}},
      {"backspace 127", "\x7f", {ch(8)}},
      {"backspace 8", "\x08", {ch(8)}},
      {"tab", "\t", {ch(9)}},
      {"letters", "Lr@*", {ch('L'), ch('r'), ch('@'), ch('*')}},
      {"ctrl+e", "\x05", {ch(5)}},
      {"ctrl+c is break", "\x03", {of(Act::Break)}},
      {"ctrl+z suspends", "\x1a", {of(Act::Suspend)}},
      {"lone esc", "\x1b", {ch(27)}},
      {"keypad enter", "\x1bOM", {ch(13)}},
      {"keypad star", "\x1bOj", {ch('*')}},
      // UTF-8 onto code page 437.
      {"e acute", "\xc3\xa9", {ch(130)}},
      {"box and pound", "\xe2\x95\x94\xc2\xa3", {ch(201), ch(156)}},
      {"no cp437 code", "\xe2\x82\xac", {of(Act::Refused)}},
      {"emoji", "\xf0\x9f\x98\x80", {of(Act::Refused)}},
      {"glyphs of control codes", "\xe2\x86\x90\xe2\x99\xa5\xe2\x8c\x82",
       {of(Act::Refused), of(Act::Refused), of(Act::Refused)}},
      {"broken utf-8 dropped", "\xc3(", {ch('(')}},
      // Forms UTF-8 forbids are dropped, never read as what they disguise.
      {"overlong form of A", "\xe0\x81\x81", {}},
      {"utf-16 surrogate", "\xed\xa0\x80", {}},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", {}},
      // Unknown sequences are dropped whole, never leaked as characters.
      {"unknown csi", "\x1b[99;7zx", {ch('x')}},
      {"alt+x", "\x1bxy", {ch('y')}},
      {"alt+up", "\x1b\x1b[Ay", {ch('y')}},
      {"f11 and shift+f12", "\x1b[23~\x1b[24;2~", {}},
      {"mouse-like private", "\x1b[<0;3;4M", {}},
      {"focus event", "\x1b[I", {}},
      // Terminal answers to our queries.
      {"kitty flags", "\x1b[?31u", {of(Rep::KittyFlags, 31)}},
      {"sync mode", "\x1b[?2026;2$y", {of(Rep::SyncModeReport, 2)}},
      {"other mode", "\x1b[?1049;1$y", {}},
      {"device attributes", "\x1b[?62;22c", {of(Rep::DeviceAttributes)}},
      // The kitty keyboard protocol.
      {"kitty letter with text", "\x1b[108:76;2;76u", {ch('L')}},
      {"kitty shifted letter without text", "\x1b[108;2u", {ch('L')}},
      {"kitty plain", "\x1b[97u", {ch('a')}},
      {"kitty repeat", "\x1b[1;1:2C", {rep(Key::extended(scan::Right))}},
      {"kitty release", "\x1b[1;1:3C\x1b[108;1:3u", {}},
      {"kitty ctrl+c", "\x1b[99;5u", {of(Act::Break)}},
      {"kitty ctrl+c held", "\x1b[99;5:2u", {Input{pc::Action{Act::Break, Key{}, true}}}},
      {"kitty ctrl+z", "\x1b[122;5u", {of(Act::Suspend)}},
      {"kitty enter esc tab bs", "\x1b[13u\x1b[27u\x1b[9u\x1b[127u", {ch(13), ch(27), ch(9), ch(8)}},
      {"kitty ctrl+backspace", "\x1b[127;5u", {ch(127)}},
      {"kitty e acute text", "\x1b[233;1;233u", {ch(130)}},
      {"kitty caps lock ignored", "\x1b[97;65u", {ch('a')}},
      {"kitty keypad star", "\x1b[57411u", {ch('*')}},
      {"kitty keypad left", "\x1b[57417u", {ext(scan::Left)}},
      {"kitty shift key alone", "\x1b[57441;2u", {}},
      {"kitty alt+a", "\x1b[97;3u", {}},
      {"kitty f3", "\x1b[13~", {ext(61)}},
      // Bracketed paste: text, not keys, up to the end marker; an ESC inside
      // is dropped so the text never acts as a sequence; after it, keys again.
      {"paste", "\x1b[200~Bobby Mississippi\x1b[201~x",
       {of(Rep::PasteStart), pasted('B'), pasted('o'), pasted('b'), pasted('b'), pasted('y'),
        pasted(' '), pasted('M'), pasted('i'), pasted('s'), pasted('s'), pasted('i'), pasted('s'),
        pasted('s'), pasted('i'), pasted('p'), pasted('p'), pasted('i'), ch('x')}},
      {"paste with controls and sequences", "\x1b[200~a\r\t\x1b[A\x1b[24~\x03\x7f\xc3\xa9\xe2\x82\xac\x1b[201~\x1b[A",
       {of(Rep::PasteStart), pasted('a'), pasted(13), pasted(9), pasted('['), pasted('A'),
        pasted('['), pasted('2'), pasted('4'), pasted('~'), pasted(3), pasted(130), ext(scan::Up)}},
      {"empty paste", "\x1b[200~\x1b[201~", {of(Rep::PasteStart)}},
      {"paste end alone is no key", "\x1b[201~", {}},
  };
  return table;
}

TEST(KeyDecoder, SequencesGiveThePcKeys) {
  for (const Case& c : cases()) {
    EXPECT_EQ(decodeWhole(c.bytes), c.events) << c.name;
  }
}

// A sequence may arrive in two reads: the result is the same.
TEST(KeyDecoder, SplitReadsGiveTheSameKeys) {
  for (const Case& c : cases()) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder d;
      std::vector<Input> out;
      d.feed(c.bytes.substr(0, cut), out);
      d.feed(c.bytes.substr(cut), out);
      d.expire(out);
      EXPECT_EQ(out, c.events) << c.name << " cut at " << cut;
    }
  }
}

TEST(KeyDecoder, HoldsAPrefixUntilItCompletesOrExpires) {
  KeyDecoder d;
  std::vector<Input> out;
  d.feed("\x1b", out);
  EXPECT_TRUE(d.holding());
  EXPECT_TRUE(out.empty());
  d.feed("[", out);
  EXPECT_TRUE(d.holding());
  d.expire(out);  // an unfinished sequence is dropped whole
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(d.holding());
  d.feed("\x1b", out);
  d.expire(out);
  EXPECT_EQ(out, std::vector<Input>{ch(27)});
}

TEST(KeyDecoder, RandomSequencesNeverLeakCharacters) {
  // Random CSI and SS3 sequences, known or not: none of their bytes may come
  // out as a typed character (only the kitty protocol's "u" sequences type).
  unsigned x = 12345;
  auto next = [&](unsigned n) {
    x = x * 1103515245u + 12345u;
    return (x >> 16) % n;
  };
  const std::string params = "0123456789;:?<>=";
  for (int i = 0; i < 5000; ++i) {
    std::string seq = next(4) == 0 ? "\x1bO" : "\x1b[";
    for (unsigned n = next(8); n > 0; --n) seq += params[next(static_cast<unsigned>(params.size()))];
    if (next(5) == 0) seq += '$';
    char final = static_cast<char>(0x40 + next(0x3F));
    if (final == 'u' || final == '[') final = '~';
    seq += final;
    for (const Input& e : decodeWhole(seq + "#")) {
      const auto* key = std::get_if<pc::Action>(&e);
      const bool typed = key != nullptr && key->kind == Act::Press && key->key.code != 0 && key->key.code != '#';
      // SS3 keypad letters type their characters by design.
      EXPECT_TRUE(!typed || seq[1] == 'O') << "sequence " << seq.substr(1);
    }
    EXPECT_EQ(decodeWhole(seq + "#").back(), ch('#')) << "sequence " << seq.substr(1);
  }
}

// A sequence too long to be a key (longer than any terminal answer we ask
// for) is dropped with its final byte, whole or split anywhere: its tail never
// comes through as typed characters.
TEST(KeyDecoder, OverlongSequenceIsDroppedHoweverItIsSplit) {
  std::string params;
  for (int i = 0; i < 40; ++i) params += "1;";
  for (const std::string& seq : {"\x1b[" + params + "5~", "\x1b[?" + params + "$y", "\x1bO" + params + "P"}) {
    const std::string bytes = seq + "x";
    EXPECT_EQ(decodeWhole(bytes), std::vector<Input>{ch('x')}) << bytes;
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      KeyDecoder d;
      std::vector<Input> out;
      d.feed(bytes.substr(0, cut), out);
      d.feed(bytes.substr(cut), out);
      d.expire(out);
      ASSERT_EQ(out, std::vector<Input>{ch('x')}) << "cut at " << cut;
    }
  }
}

// Dropping the rest of an overlong sequence ends with the escape wait, so a
// key typed after the pause is not swallowed.
TEST(KeyDecoder, OverlongSequenceDropEndsWhenTheWaitExpires) {
  KeyDecoder d;
  std::vector<Input> out;
  d.feed("\x1b[" + std::string(80, '1'), out);
  EXPECT_TRUE(d.holding());
  d.expire(out);
  EXPECT_FALSE(d.holding());
  d.feed("5", out);
  EXPECT_EQ(out, std::vector<Input>{ch('5')});
}

// A paste whose end marker never comes (dropped, or cut off part way) ends
// when its wait expires, as if the marker had come: keys are keys again.
TEST(KeyDecoder, APasteWithoutItsEndMarkerEndsWhenItsWaitExpires) {
  for (const std::string cutOff : {"ab", "ab\x1b[20"}) {
    KeyDecoder d;
    std::vector<Input> out;
    d.feed("\x1b[200~" + cutOff, out);
    EXPECT_TRUE(d.holding()) << cutOff;
    d.expire(out);
    EXPECT_FALSE(d.holding()) << cutOff;
    d.feed("x\x1b[A", out);
    EXPECT_EQ(out, (std::vector<Input>{of(Rep::PasteStart), pasted('a'), pasted('b'), ch('x'), ext(scan::Up)}))
        << cutOff;
  }
}

// A long run of ESC bytes (a paste of binary data) is walked, not recursed
// into: it used to overflow the stack.
TEST(KeyDecoder, LongRunOfEscBytesDecodes) {
  EXPECT_EQ(decodeWhole(std::string(1000000, '\x1b') + "xy"), std::vector<Input>{ch('y')});
  EXPECT_EQ(decodeWhole(std::string(1000000, '\x1b') + "\x1b[Ay"), std::vector<Input>{ch('y')});
}

}  // namespace
}  // namespace gd::term
