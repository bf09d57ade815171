// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/verifier.h"

#include <gtest/gtest.h>

#include "recordings.h"

namespace gd::server {
namespace {

using testing::recording;
using testing::replaced;

Verdict verify(const std::string& keys, ReplayLimits limits = {}) {
  return verifyRecording(keys, limits, testing::instructions());
}

TEST(Verifier, DerivesEveryGameTheRecordingFinishes) {
  const Verdict one = verify(recording("game_ace.keys"));
  ASSERT_EQ(one.status, 200) << one.reason;
  ASSERT_EQ(one.games.size(), 1u);
  EXPECT_EQ(one.games[0].score, 20);
  EXPECT_EQ(one.games[0].name, "ACE");
  EXPECT_EQ(one.games[0].ended, "AMMO");
  EXPECT_GT(one.games[0].passes, 100);
  // The clock counts the game's passes.
  EXPECT_EQ(one.games[0].clock, static_cast<double>(one.games[0].passes));

  const Verdict two = verify(recording("two_games.keys"));
  ASSERT_EQ(two.status, 200) << two.reason;
  ASSERT_EQ(two.games.size(), 2u);
  EXPECT_EQ(two.games[0].name, "ACE");
  EXPECT_EQ(two.games[0].score, 20);
  EXPECT_EQ(two.games[1].name, "BOB");
  EXPECT_EQ(two.games[1].score, 220);
  EXPECT_GT(two.games[1].passes, 100);

  // A long game played by bench/long_game_search.
  const Verdict lasting = verify(recording("long_game.keys"));
  ASSERT_EQ(lasting.status, 200) << lasting.reason;
  ASSERT_EQ(lasting.games.size(), 1u);
  EXPECT_EQ(lasting.games[0].name, "BOT");
  EXPECT_EQ(lasting.games[0].score, 14100);
  EXPECT_EQ(lasting.games[0].clock, 27168);
  EXPECT_EQ(lasting.games[0].ended, "AMMO");
}

TEST(Verifier, AGameHasTheSameKeyInEveryRecordingThatHoldsIt) {
  const std::string ace = recording("game_ace.keys");
  const std::string two = recording("two_games.keys");
  const Verdict one = verify(ace);
  const Verdict both = verify(two);
  // The same game from a recording saved later (its last wait longer, the
  // idle polls counted in other steps), and the same keys with another name.
  const Verdict later = verify(ace + "idle 40\nidle 2\n");
  const Verdict split = verify(replaced(ace, "idle 200\n", "idle 150\nidle 50\n"));
  const Verdict renamed = verify(replaced(ace, "type ACE", "type ZED"));
  for (const Verdict* v : {&one, &both, &later, &split, &renamed}) ASSERT_EQ(v->status, 200) << v->reason;
  EXPECT_EQ(one.games.at(0).key.size(), 64u);
  EXPECT_EQ(both.games.at(0).key, one.games[0].key);
  EXPECT_EQ(later.games.at(0).key, one.games[0].key);
  EXPECT_EQ(split.games.at(0).key, one.games[0].key);
  EXPECT_NE(both.games.at(1).key, one.games[0].key);
  EXPECT_NE(renamed.games.at(0).key, one.games[0].key);
}

TEST(Verifier, AnEditedRecordingIsVerifiedForWhatItDoes) {
  const std::string real = recording("game_ace.keys");
  // Another name typed: the same game under that name.
  const Verdict renamed = verify(replaced(real, "type ACE", "type ZED"));
  ASSERT_EQ(renamed.status, 200);
  EXPECT_EQ(renamed.games.at(0).name, "ZED");
  EXPECT_EQ(renamed.games.at(0).score, 20);
  // A claim in a comment changes nothing.
  const Verdict claimed = verify("# score 999999\n" + real);
  ASSERT_EQ(claimed.status, 200);
  EXPECT_EQ(claimed.games.at(0).score, 20);
  // Fire turned into steps: the game scores nothing, enters no table, and
  // the name typed afterwards lands elsewhere.
  const Verdict noShots = verify(replaced(real, "key F", "key L"));
  EXPECT_EQ(noShots.status, 422);
  EXPECT_TRUE(noShots.games.empty());
  // Names typed with control codes come back as their glyphs, never raw.
  const Verdict coded = verify(replaced(real, "type ACE", "key Code 1\ntype A"));
  ASSERT_EQ(coded.status, 200);
  EXPECT_EQ(coded.games.at(0).name, "\xe2\x98\xba" "A");  // ☺A
}

TEST(Verifier, RefusesWhatIsNotAVerifiableGame) {
  const std::string real = recording("game_ace.keys");
  const std::string untilName = real.substr(0, real.find("type ACE"));
  struct Case {
    const char* what;
    std::string keys;
    ReplayLimits limits;
    int status;
    const char* reasonPart;
  };
  const Case cases[] = {
      {"a screen step", "key Space\nscreen /tmp/x.txt\n" + real, {}, 400, "line 2"},
      {"a screen step at the end", real + "screen out.txt\n", {}, 400, "only key, type and idle"},
      {"an unknown key", "key Space\nkey Nope\n", {}, 400, "line 2"},
      {"an unknown step", "jump 3\n", {}, 400, "line 1"},
      {"binary bytes", std::string("\x00\x01\xff\xfe", 4), {}, 400, "line 1"},
      {"empty", "", {}, 422, "no game"},
      {"only the title screen", "key Space\ntype a\nkey Enter\n", {}, 422, "no game"},
      {"ends at the name prompt", untilName, {}, 422, "no game"},
      {"endless idle", "key Space\ntype a\nkey Enter\nidle 1000000000\n", {.maxSteps = 100'000}, 422,
       "100000 steps"},
      {"a game over the step bound", real, {.maxSteps = 200}, 422, "200 steps"},
  };
  for (const Case& c : cases) {
    const Verdict v = verify(c.keys, c.limits);
    EXPECT_EQ(v.status, c.status) << c.what;
    EXPECT_NE(v.reason.find(c.reasonPart), std::string::npos) << c.what << ": " << v.reason;
    EXPECT_TRUE(v.games.empty()) << c.what;
    for (char ch : v.reason) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.what;
  }
}

TEST(Verifier, StopsAReplayOverItsCpuTime) {
  // A bound of 1 ms: an endless idle ends at the first look at the clock past it.
  const Verdict v = verify("key Space\ntype a\nkey Enter\nidle 1000000000\n", {.maxSteps = 1LL << 40, .maxCpuMs = 1});
  EXPECT_EQ(v.status, 422);
  EXPECT_NE(v.reason.find("CPU"), std::string::npos) << v.reason;
}

}  // namespace
}  // namespace gd::server
