/*
 * Tests the key script reader and the headless host it drives. Key names map to plain character
 * codes or extended scan codes, and keyLine writes a key back in a form that keyByName reads
 * again. Malformed lines raise ScriptError naming their line, and parsed steps carry keys, idle
 * counts and file names. A ScriptPlayer built from parsed steps feeds a Machine's keyboard, and
 * the dump helpers render glyphs and attributes as text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "console/errors.h"
#include "frontends/headless/headless_host.h"
#include "console/key_script.h"
#include "support/test_console.h"

namespace gd::headless {
namespace {

// Wraps the text in a stream so each test can parse a literal script.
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

TEST(KeyScript, BadLinesAreRefusedNamingTheLine) {
  // Covers unknown names, a function key past F10, codes outside 1 to 255, missing arguments,
  // negative or non-numeric idle counts, an unknown command and trailing junk after a number.
  const char* bad[] = {"key Foo", "key F11", "key Code 0", "key Code 256", "key", "idle -1",
                       "idle x", "type", "screen", "press L", "key Code 12a"};
  for (const char* line : bad) {
    try {
      parse("# comment\n\n" + std::string(line) + "\n");
      ADD_FAILURE() << "accepted: " << line;
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
  }
}

TEST(KeyScript, StepsAndTypeText) {
  // "type a b" yields three keys, the space included, and the CRLF ending is accepted.
  auto steps = parse("type a b\r\nidle 3\nscreen out.txt\n");
  ASSERT_EQ(steps.size(), 3u);
  ASSERT_EQ(steps[0].keys.size(), 3u);
  EXPECT_EQ(steps[0].keys[1].key, Key::ch(' '));
  EXPECT_EQ(steps[1].kind, Step::Kind::Idle);
  EXPECT_EQ(steps[1].idle, 3);
  EXPECT_EQ(steps[2].file, "out.txt");
}

// Polls use idle steps one at a time; waits skip them; the end closes the run.
TEST(HeadlessHost, IdleStepsAndTheEndOfTheScript) {
  test::RecordingSpeaker speaker;
  HeadlessHost host;
  ScriptPlayer player(parse("idle 2\nkey A\nidle 5\nkey B\n"));
  MachineOptions o = test::standInSpeaker(speaker);
  o.keyboard.player = &player;
  Machine machine(host, std::move(o));
  Keyboard& kb = machine.keyboard();
  // Trace: idle 2 gives two empty polls, then A. The next poll uses one of the five idle steps.
  // waitKey skips the other four and returns B, and the exhausted script then throws HostClosed.
  EXPECT_EQ(kb.poll(), "");
  EXPECT_EQ(kb.poll(), "");
  EXPECT_EQ(kb.poll(), "A");
  EXPECT_EQ(kb.poll(), "");
  EXPECT_EQ(kb.waitKey(), "B");
  EXPECT_THROW(kb.poll(), HostClosed);
}

TEST(Dumps, GlyphsAndAttributes) {
  TextScreen screen;
  screen.setColor(20, 2);  // blinking red on green
  screen.locate(1, 1);
  screen.print(std::string("\x01\xdb", 2));
  std::string text = screenText(screen);
  EXPECT_EQ(text.substr(0, std::string("☺█ ").size()), "☺█ ");
  std::string attrs = attributeText(screen);
  // The usual PC packing puts blink in 0x80, background 2 in bits 4 to 6 and foreground 4 low,
  // giving a4 for each printed cell. The untouched third cell shows 07. Each of the 25 rows holds
  // 80 two-digit cells plus a newline, hence 161.
  EXPECT_EQ(attrs.substr(0, 6), "a4a407");
  EXPECT_EQ(attrs.size(), 25u * 161u);
}

}  // namespace
}  // namespace gd::headless
