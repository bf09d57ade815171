// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>

#include "console/errors.h"
#include "frontends/headless/headless_host.h"
#include "console/key_script.h"
#include "support/test_console.h"

namespace gd::keyscript {
namespace {

using headless::HeadlessHost;
using headless::ScriptPlayer;

std::vector<Step> parse(const std::string& text) {
  std::istringstream in(text);
  return parseScript(in);
}

TEST(KeyScript, NamesMapToThePcKeys) {
  struct Case {
    const char* name;
    Key key;
  } cases[] = {
      {"L", Key::ch('L')},           {"@", Key::ch('@')},
      {"Enter", Key::ch(13)},        {"Space", Key::ch(32)},
      {"Esc", Key::ch(27)},          {"Tab", Key::ch(9)},
      {"Backspace", Key::ch(8)},     {"Ctrl+C", Key::ch(3)},
      {"Up", Key::extended(72)},     {"Left", Key::extended(75)},
      {"Right", Key::extended(77)},  {"Down", Key::extended(80)},
      {"Home", Key::extended(71)},   {"End", Key::extended(79)},
      {"PgUp", Key::extended(73)},   {"PgDn", Key::extended(81)},
      {"Ins", Key::extended(82)},    {"Del", Key::extended(83)},
      {"F1", Key::extended(59)},     {"F10", Key::extended(68)},
      {"Ctrl+End", Key::extended(117)}, {"Ctrl+PgDn", Key::extended(118)},
      {"Code 130", Key::ch(130)},    {"Scan 72", Key::extended(72)},
  };
  for (const Case& c : cases) {
    auto k = keyByName(c.name);
    ASSERT_TRUE(k) << c.name;
    EXPECT_EQ(k->key, c.key) << c.name;
    EXPECT_FALSE(k->isBreak);
    // The line written for a key reads back as the same key (recordings rely on it).
    EXPECT_EQ(keyByName(keyLine(*k).substr(4)), k) << c.name;
  }
  EXPECT_TRUE(keyByName("Break")->isBreak);
  EXPECT_EQ(keyLine(*keyByName("Break")), "key Break");
}

// True when the text holds a byte a terminal could take as a command.
bool holdsControlBytes(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) return true;
  }
  return false;
}

TEST(KeyScript, BadLinesAreRefusedNamingTheLine) {
  const std::string bad[] = {"key Foo", "key F11", "key Code 0", "key Code 256", "key", "idle -1",
                             "idle x", "type", "screen", "press L", "key Code 12a",
                             "screen ../x", "screen /tmp/x", "screen a/b", "screen .bashrc", "screen ..",
                             "screen a b", "screen a\tb", std::string("screen a\0b", 10),
                             "screen " + std::string(256, 'x'),
                             "key \x1b[2J\x07", "\x1b]0;title\x07 L", "key \xc2\x9b" "31m",
                             std::string(8193, 'x'), "key " + std::string(8189, 'L')};
  for (const std::string& line : bad) {
    try {
      parse("# comment\n\n" + line + "\n");
      ADD_FAILURE() << "accepted: " << line;
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
      // Shown escaped: the message goes to a terminal.
      EXPECT_FALSE(holdsControlBytes(e.what())) << shownText(e.what());
    }
  }
}

TEST(KeyScript, ShownTextEscapesWhatATerminalWouldObey) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"plain text", "plain text"},
      {"\x1b[31m\x07", "\\x1b[31m\\x07"},
      {"a\\b", "a\\\\b"},
      {"caf\xc3\xa9 \xe2\x98\xba", "caf\xc3\xa9 \xe2\x98\xba"},  // UTF-8 letters kept
      {"\xc2\x9b", "\\xc2\\x9b"},                        // a C1 control (CSI) in UTF-8
      {"\x9b\xff\xc3", "\\x9b\\xff\\xc3"},                // not UTF-8
      {"\xe0\x80\x80\x7f", "\\xe0\\x80\\x80\\x7f"},    // overlong form, DEL
      {std::string("nul\0", 4), "nul\\x00"},
  };
  for (const Case& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.shown;
}

// Lines as long as the limit are read; longer ones, and a script growing past
// its size limit, are errors naming the line where the limit was passed.
TEST(KeyScript, ReadingIsBounded) {
  const ScriptLimits limits{16, 40};
  const auto errorOf = [&limits](const std::string& text) -> std::string {
    std::istringstream in(text);
    ScriptReader reader(in, limits);
    try {
      while (reader.next()) {
      }
    } catch (const ScriptError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(errorOf("type 0123456789a\n"), "");
  EXPECT_EQ(errorOf("idle 1\ntype 0123456789ab\n"), "line 2: longer than 16 bytes");
  EXPECT_EQ(errorOf(std::string(1000, '\0')), "line 1: longer than 16 bytes");
  EXPECT_EQ(errorOf("key A\nkey B\nkey C\nkey D\nkey E\nkey F\n#12\n"), "");  // 40 bytes
  EXPECT_EQ(errorOf("key A\nkey B\nkey C\nkey D\nkey E\nkey F\n#12\n\n"),
            "line 8: the script goes past 40 bytes");
}

// Steps come one at a time as they are asked for: a bad line after them is
// found only when it is reached.
TEST(KeyScript, ReaderGivesStepsInTurn) {
  std::istringstream in("key A\n# note\nidle 2\r\nkey Foo\n");
  ScriptReader reader(in);
  auto a = reader.next();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->line, 1);
  auto idle = reader.next();
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->line, 3);
  EXPECT_EQ(idle->idle, 2);
  EXPECT_THROW(reader.next(), ScriptError);
  std::istringstream empty("");
  EXPECT_FALSE(ScriptReader(empty).next());
}

TEST(KeyScript, StepsAndTypeText) {
  auto steps = parse("type a b\r\nidle 3\nscreen out.txt\n");
  ASSERT_EQ(steps.size(), 3u);
  ASSERT_EQ(steps[0].keys.size(), 3u);
  EXPECT_EQ(steps[0].keys[1].key, Key::ch(' '));
  EXPECT_EQ(steps[1].kind, Step::Kind::Idle);
  EXPECT_EQ(steps[1].idle, 3);
  EXPECT_EQ(steps[2].file, "out.txt");
}

// Only keys and waits are safe to play from anyone: the predicate says so of
// a parsed script, and a player given nowhere to write refuses a screen step
// when it is reached (the step, not the whole run, names the line).
TEST(KeyScript, ScreenStepsAreTheOnlyStepsThatWrite) {
  EXPECT_TRUE(onlyKeysAndWaits(parse("key A\ntype BC\nidle 4\nkey Break\n")));
  EXPECT_TRUE(onlyKeysAndWaits({}));
  EXPECT_FALSE(onlyKeysAndWaits(parse("key A\nscreen shot.txt\n")));
  const std::string plain[] = {"a", "best-ten.txt", "x+y_1.screen", std::string(255, 'n')};
  for (const std::string& name : plain) {
    EXPECT_TRUE(isPlainFileName(name)) << name;
  }

  test::RecordingSpeaker speaker;
  HeadlessHost host;
  ScriptPlayer player(parse("key A\nscreen shot.txt\n"));
  MachineOptions o = test::standInSpeaker(speaker);
  o.keyboard.player = &player;
  Machine machine(host, std::move(o));
  EXPECT_EQ(machine.keyboard().poll(), "A");
  try {
    machine.keyboard().poll();
    ADD_FAILURE() << "a screen step was played with nowhere to write";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("line 2: 'screen' writes a file"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace gd::keyscript
