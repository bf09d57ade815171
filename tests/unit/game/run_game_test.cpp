// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "game_fixture.h"

namespace gd::test {
namespace {

const std::string kStartTune = "play MFO3C8F6A14F6C8F6A14F6C6C14C14MB";
const std::string kQuestion = "Would you like to see a features demonstration ? (Enter Y or N)";

class RunGameTest : public GameTest {
 protected:
  // Runs the game until the key script runs out.
  void runUntilKeysRunOut() { EXPECT_THROW(runGame(g), HostClosed); }
  void idle(int n) {
    for (int i = 0; i < n; ++i) t.host.keys.push_back(ScriptedHost::idle());
  }
  long passes() const { return std::count(t.host.paces.begin(), t.host.paces.end(), Pace::GamePass); }
};

TEST_F(RunGameTest, AnyOtherAnswerStartsARealGame) {
  s.randomSeed = -29990;
  s.spectreActive = 1;  // left by an earlier game
  t.host.type(" N ");   // best ten, the question, the "Begin Play" prompt
  idle(3);
  runUntilKeysRunOut();

  EXPECT_EQ(s.spectreActive, 0);
  EXPECT_EQ(passes(), 3);
  EXPECT_EQ(s.gameClock, 3.0f);
  EXPECT_EQ(span(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(span(10, 35, 54), std::string(20, ' '));
  EXPECT_EQ(span(12, 21, 55), std::string(35, ' '));
  EXPECT_EQ(at(23, 40), 1);
  EXPECT_EQ(t.speaker.calls, (std::vector<std::string>{"play MB", kStartTune}));
  // Reseeded with the seed: the upper 16 bits of the state are the seed's,
  // and no draw has been made since (no pod yet).
  EXPECT_EQ(t.random.state() >> 8, static_cast<uint16_t>(-29990));
}

// Quirk S2.
TEST_F(RunGameTest, StartTuneOnlyWithSoundOn) {
  s.soundOn = 0;
  t.host.type(" x ");
  runUntilKeysRunOut();
  EXPECT_EQ(t.speaker.calls, (std::vector<std::string>{"play MB"}));
}

TEST_F(RunGameTest, DemonstrationThenTheQuestionAgainOnAFreshScreen) {
  t.host.type(" y");
  idle(1);
  t.host.type("q");   // ends the demonstration
  idle(1);            // the demonstration's last pass
  runUntilKeysRunOut();  // waiting at the question asked again

  EXPECT_EQ(span(1, 1, static_cast<int>(kQuestion.size())), kQuestion);
  EXPECT_EQ(s.score, 0.0f);
  EXPECT_EQ(s.fuelUsed, 0);
  EXPECT_EQ(s.ammoUsed, 0);
  EXPECT_EQ(s.fuelBurn, 0);
  EXPECT_EQ(s.ammoBurn, 0);
  EXPECT_EQ(span(24, 45, 79), codes(35, 220));
  EXPECT_EQ(span(25, 45, 79), codes(35, 179));
  EXPECT_EQ(at(23, 40), 1);
  EXPECT_EQ(passes(), 0);
}

TEST_F(RunGameTest, LoopEndsWhenFuelRunsOut) {
  t.host.type(" N ");
  for (int i = 0; i < 400; ++i) t.host.keys.push_back(Key::ch(i % 2 ? 'L' : 'R'));
  EXPECT_THROW(runGame(g), HostClosed);  // the end of game waits for keys that never come
  EXPECT_EQ(s.running, 0);
  EXPECT_EQ(s.exhaustedSupply, "FUEL");
  EXPECT_EQ(s.fuelUsed, 35);
  // 11 steps a cell, less the cells that every third pod drop forces.
  EXPECT_LT(passes(), 385);
  EXPECT_GT(passes(), 300);
}

}  // namespace
}  // namespace gd::test
