#include <gtest/gtest.h>

#include "console/errors.h"
#include "console/keyboard.h"
#include "support/test_console.h"

namespace gd {
namespace {

struct KeyboardTest : ::testing::Test {
  test::TestConsole con;
  Keyboard& kb = con.keyboard;
  void press(Key k) { con.host.keys.push_back(k); }
  static std::string ext(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }
};

TEST_F(KeyboardTest, PollReturnsNothingOrOneKeyString) {
  press(test::ScriptedHost::idle());
  EXPECT_EQ(kb.poll(), "");
  press(Key::extended(scan::Left));
  EXPECT_EQ(kb.poll(), ext(75));
  press(test::ScriptedHost::idle());
  EXPECT_EQ(kb.poll(), "");
  press(Key::ch('x'));
  EXPECT_EQ(kb.poll(), "x");
}

TEST_F(KeyboardTest, PollAsksTheHostOnceWithoutWaiting) {
  // A key already queued is read without the host; an empty queue asks once.
  kb.press(Key::ch('a'));
  press(Key::ch('b'));
  EXPECT_EQ(kb.poll(), "a");
  EXPECT_EQ(con.host.keys.size(), 1u);
  EXPECT_EQ(kb.poll(), "b");
}

TEST_F(KeyboardTest, SoftKeysTypeTheirText) {
  kb.setSoftKey(9, "L");
  kb.setSoftKey(2, "AB");
  press(Key::extended(scan::F1 + 8));
  EXPECT_EQ(kb.poll(), "L");
  press(Key::extended(scan::F1 + 1));
  EXPECT_EQ(kb.poll(), "A");
  EXPECT_EQ(kb.poll(), "B");  // the expansion comes before the host is asked
  press(Key::extended(scan::F1 + 5));
  EXPECT_EQ(kb.poll(), ext('@'));
  press(Key::extended(scan::F1 + 1));
  EXPECT_EQ(kb.waitKey(), "A");
  EXPECT_EQ(kb.waitKey(), "B");
}

TEST_F(KeyboardTest, SoftKeyTextIsCutAndKeyNumberChecked) {
  kb.setSoftKey(10, "0123456789ABCDEFGH");
  EXPECT_EQ(kb.softKey(10), "0123456789ABCDE");
  EXPECT_THROW(kb.setSoftKey(0, "x"), FatalError);
  EXPECT_THROW(kb.setSoftKey(11, "x"), FatalError);
}

TEST_F(KeyboardTest, WaitKeyGivesOneCharacterAndSkipsIdleReads) {
  press(test::ScriptedHost::idle());
  press(Key::extended(scan::Right));
  EXPECT_EQ(kb.waitKey(), std::string(1, '\0'));
  press(Key::ch(' '));
  EXPECT_EQ(kb.waitKey(), " ");
  EXPECT_THROW(kb.waitKey(), HostClosed);
}

TEST_F(KeyboardTest, BreakSilencesCancelsExpansionAndReadsAsCodeThree) {
  kb.setSoftKey(2, "ABC");
  kb.press(Key::extended(scan::F1 + 1));
  EXPECT_EQ(kb.poll(), "A");
  kb.pressBreak();
  EXPECT_EQ(con.speaker.calls, std::vector<std::string>{"stop"});
  EXPECT_TRUE(kb.breakPending());
  EXPECT_EQ(kb.poll(), "\x03");
  EXPECT_FALSE(kb.breakPending());
  press(test::ScriptedHost::idle());
  EXPECT_EQ(kb.poll(), "");  // "BC" was dropped

  kb.pressBreak();
  EXPECT_TRUE(kb.takeBreak());
  EXPECT_FALSE(kb.takeBreak());
}

TEST_F(KeyboardTest, QueueLimitDropsKeysWhenFull) {
  kb.setQueueLimit(2);
  EXPECT_TRUE(kb.press(Key::ch('a')));
  EXPECT_TRUE(kb.press(Key::ch('b')));
  EXPECT_FALSE(kb.press(Key::ch('c')));
  EXPECT_EQ(kb.queued(), 2u);
  EXPECT_EQ(kb.poll(), "a");
  EXPECT_TRUE(kb.press(Key::ch('d')));
  kb.setQueueLimit(0);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(kb.press(Key::ch('e')));
}

}  // namespace
}  // namespace gd
