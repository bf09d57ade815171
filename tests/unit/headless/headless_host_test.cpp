// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sstream>

#include "console/key_script.h"
#include "frontends/headless/headless_host.h"
#include "support/test_console.h"

namespace gd::headless {
namespace {

// Polls use idle steps one at a time; waits skip them; the end closes the run.
TEST(HeadlessHost, IdleStepsAndTheEndOfTheScript) {
  test::RecordingSpeaker speaker;
  HeadlessHost host;
  std::istringstream script("idle 2\nkey A\nidle 5\nkey B\n");
  keyscript::ScriptReader reader(script);
  ScriptPlayer player([&reader] { return reader.next(); });
  MachineOptions o = test::standInSpeaker(speaker);
  o.keyboard.player = &player;
  Machine machine(host, std::move(o));
  Keyboard& kb = machine.keyboard();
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
  EXPECT_EQ(attrs.substr(0, 6), "a4a407");
  EXPECT_EQ(attrs.size(), 25u * 161u);
}

}  // namespace
}  // namespace gd::headless
