// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "console/errors.h"
#include "console/key_recorder.h"
#include "console/key_script.h"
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

// A script's steps in order, as a recording played back hands them over.
class StepsPlayer final : public KeyPlayer {
 public:
  explicit StepsPlayer(const std::string& script) {
    std::istringstream in(script);
    steps_ = keyscript::parseScript(in);
  }
  std::optional<keyscript::Step> next() override {
    if (at_ == steps_.size()) return std::nullopt;
    return steps_[at_++];
  }
  void screenReached(const keyscript::Step&, const TextScreen&) override {}

 private:
  std::vector<keyscript::Step> steps_;
  std::size_t at_ = 0;
};

// What the player does at the host while a script plays: one batch per look
// at the host, each character a key, '^' Ctrl+Break and 'Q' the host's quit.
class BatchHost final : public Host {
 public:
  void fetchKeys(Keyboard& keyboard, bool) override {
    const std::string batch = looks < batches.size() ? batches[looks] : "";
    ++looks;
    for (char c : batch) {
      if (c == '^') {
        keyboard.pressBreak();
      } else if (c == 'Q') {
        throw HostClosed{};
      } else if (!keyboard.press(Key::ch(static_cast<uint8_t>(c)))) {
        ++refused;
      }
    }
  }
  std::vector<std::string> batches;
  std::size_t looks = 0;
  int refused = 0;
};

// Playback: while a script plays the host's keys are refused; at the pace of
// play (live) the host is still looked at for Ctrl+Break and its quit key, and
// when the script ends the host's keys take over.
TEST(KeyboardPlayback, TheScriptHasTheKeysUntilItEnds) {
  const struct {
    const char* what;
    bool live;
    const char* script;
    std::vector<std::string> host;   // one batch per look at the host
    std::vector<std::string> reads;  // polls in order; "closed": HostClosed
    int refused;
    std::size_t looks;
  } cases[] = {
      {"live: typed keys are refused, then take over", true, "key a\nkey b\n",
       {"x", "y", "", "z"}, {"a", "b", "z"}, 2, 4},
      {"live: Ctrl+Break counts while the script plays", true, "key a\n",
       {"^"}, {"\x03", "a"}, 0, 2},
      {"live: the host's quit ends the run", true, "key a\nkey b\n",
       {"", "Q"}, {"a", "closed"}, 0, 2},
      {"live: idle steps still look at the host", true, "idle 2\nkey a\n",
       {"x", "y", ""}, {"", "", "a"}, 2, 3},
      {"not live: the host is asked only after the end", false, "key a\nkey b\n",
       {"x"}, {"a", "b", "x"}, 0, 1},
      {"not live: a break in the script", false, "key Break\nkey a\n",
       {}, {"\x03", "a"}, 0, 0},
  };
  for (const auto& c : cases) {
    test::TestConsole con;
    BatchHost host;
    host.batches = c.host;
    StepsPlayer player(c.script);
    KeyboardOptions options;
    options.player = &player;
    options.livePlayback = c.live;
    Keyboard kb(con.screen, con.speaker, host, options);
    std::vector<std::string> reads;
    try {
      while (reads.size() < c.reads.size()) reads.push_back(kb.poll());
    } catch (const HostClosed&) {
      reads.push_back("closed");
    }
    EXPECT_EQ(reads, c.reads) << c.what;
    EXPECT_EQ(host.refused, c.refused) << c.what;
    EXPECT_EQ(host.looks, c.looks) << c.what;
  }
}

}  // namespace
}  // namespace gd
