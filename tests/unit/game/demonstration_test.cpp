// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <string>
#include <vector>

#include "attackers_fixture.h"
#include "game/demonstration.h"

namespace gd::test {
namespace {

class DemonstrationTest : public AttackersTest {
 protected:
  // A demonstration that finds no key for `idle` passes, then `key`.
  void runFor(int idle, Key key = Key::ch(' ')) {
    for (int i = 0; i < idle; ++i) t.host.keys.push_back(ScriptedHost::idle());
    t.host.keys.push_back(key);
    runDemonstration(g);
  }
  long demoPaces() const { return std::count(t.host.paces.begin(), t.host.paces.end(), Pace::DemoPass); }
};

// Quirk M2.
TEST_F(DemonstrationTest, RunsOnItsOwnClockUntilAKeyAndBooksNoSupplies) {
  t.random.setState(4242);
  runFor(400);
  // The pass that sees the key is completed; the next one finishes.
  EXPECT_EQ(s.demoClock, 401);
  EXPECT_EQ(demoPaces(), 401);
  EXPECT_EQ(s.gameClock, 0);
  EXPECT_EQ(s.shotsInFlight, 0);
  EXPECT_EQ(s.running, 0);
  EXPECT_EQ(span(25, 1, 31), "PRESS ANY KEY TO END AUTO PLAY.");
  EXPECT_EQ(attr(25, 1), attrOf(0, 7));
  // Fourteen pod drops (every 28 passes), a wave from 100 to 300, the funnel
  // at 230 and the arch at 450 not yet.
  EXPECT_EQ(s.demoSpawnTick, 401 - 14 * 28);
  EXPECT_EQ(s.demoRaiderWave, 0);
  EXPECT_GT(s.raiderRow[1], 0);
  EXPECT_EQ(s.raiderActive[1], 0);
  EXPECT_EQ(s.shotFlightOn, 1);
  // The gauges are never booked, whatever the ship's steps burnt.
  EXPECT_GT(s.fuelBurn, 10);
  EXPECT_EQ(span(24, 45, 79), codes(35, 220));
}

TEST_F(DemonstrationTest, MovesFollowTheDivisibilityOfTheClock) {
  struct Case {
    float clockBefore;
    int shipColumn;
    std::vector<int> shots;  // columns of the shots fired, by slot
  };
  const Case cases[] = {
      {220, 42, {39}},      // 221 = 13 x 17: left and fire, then three right
      {233, 45, {43, 45}},  // 234 = 13 x 18: three right, fire, two right, fire
      {16, 39, {39}},       // 17: left and fire
      {35, 42, {40, 42}},   // 36 = 2 x 18: fire, two right, fire
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clockBefore);
    setUpGame(g);
    s.shotsInFlight = 0;
    s.demoClock = c.clockBefore;
    s.demoSpawnTick = 0;
    runFor(0);  // one pass: the key is seen in it
    EXPECT_EQ(s.shipColumn, c.shipColumn);
    EXPECT_EQ(at(23, c.shipColumn), 1);
    for (std::size_t k = 0; k < c.shots.size(); ++k) {
      const int slot = static_cast<int>(k) + 1;
      EXPECT_EQ(s.shotActive[slot], 1);
      EXPECT_EQ(s.shotColumn[slot], c.shots[k]);
      EXPECT_EQ(at(22, c.shots[k]), 179);  // drawn by the flight step of the same pass
    }
  }
}

// Quirk M1.
TEST_F(DemonstrationTest, SoundKeyTogglesAndOtherKeysEnd) {
  s.soundOn = 1;
  t.host.keys.push_back(Key::ch('@'));
  runFor(2);
  EXPECT_EQ(s.soundOn, 0);
  EXPECT_EQ(s.demoClock, 4);

  // Extended keys end it too, even F6, which acts as "@" in play.
  for (Key k : {Key::extended(75), Key::extended(64), Key::ch(' ')}) {
    const float before = s.demoClock;
    runFor(0, k);
    EXPECT_EQ(s.demoClock, before + 1);
    EXPECT_EQ(s.soundOn, 0);
  }
}

TEST_F(DemonstrationTest, TheSpectreStepsEveryThirdPass) {
  s.demoClock = 19;  // passes 20 to 25 move nothing: no moves, no events
  s.demoSpawnTick = 0;
  s.demoSpectreTick = 0;
  s.podRow = 5;
  s.podColumn = 40;
  s.spectreActive = 1;
  runFor(1);
  EXPECT_EQ(s.spectreRow, 0);
  runFor(0);
  EXPECT_EQ(s.spectreRow, 6);
  runFor(2);
  EXPECT_EQ(s.spectreRow, 7);
}

// Quirk M3.
TEST_F(DemonstrationTest, ASecondDemonstrationContinuesTheFirst) {
  runFor(49);  // 50 passes
  setUpGame(g);
  const uint32_t state = t.random.state();
  runFor(61);  // 62 more: the wave starting at 100 runs on
  EXPECT_EQ(s.demoClock, 112);
  EXPECT_EQ(s.demoSpawnTick, 0);  // 112 = 4 x 28
  EXPECT_EQ(s.demoSpectreTick, 112 % 3);
  EXPECT_EQ(s.demoRaiderWave, 1);
  EXPECT_EQ(s.raiderSlots, 3);
  EXPECT_NE(t.random.state(), state);  // not reseeded: the pods and raiders drew on

  // The wave flag survives into the next demonstration too, and its raiders
  // go on launching from the first step.
  setUpGame(g);
  runFor(9);
  EXPECT_EQ(s.demoRaiderWave, 1);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.raiderActive[i] + s.raiderDestroyed[i], 1) << i;
}

TEST_F(DemonstrationTest, TheClockWrapsAt10500WithTheLargeCraft) {
  s.demoClock = 10499;
  s.demoSpawnTick = 0;
  runFor(0);
  EXPECT_EQ(s.demoClock, 0);
  EXPECT_EQ(at(s.craftRow + 1, s.craftColumn + 5), 232);
  EXPECT_EQ(at(s.craftRow + 1, s.craftColumn + 6), 232);
}

}  // namespace
}  // namespace gd::test
