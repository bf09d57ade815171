// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "game/cell_drawing.h"
#include "game/shots.h"
#include "game_fixture.h"

namespace gd::test {
namespace {

class LoopTest : public GameTest {
 protected:
  LoopTest() {
    setUpGame(g);
    // Keep the raider step out of the schedule tests: it would only run
    // after this many passes of a wave.
    s.raiderPeriod = 30000;
  }
  // Counts cells in rows 1 to 22, across all 80 columns, that hold the given code, so a test can
  // tell whether a pod, the fortress or the craft was drawn anywhere on the playfield.
  int count(int code) const {
    int n = 0;
    for (int r = 1; r <= 22; ++r)
      for (int c = 1; c <= 80; ++c) n += at(r, c) == code;
    return n;
  }
};

// The slot count rises in steps: a clock below 15000 gives 3, below 30000 gives 6, below 45000
// gives 8, and 45000 or more gives 10, with no change past 99999; the table checks both edges of
// each step.
TEST(RaiderSlots, ByClockBeforeItsIncrement) {
  const std::pair<float, int> cases[] = {{0, 3},      {14999, 3}, {15000, 6}, {29999, 6},
                                         {30000, 8},  {44999, 8}, {45000, 10}, {99999, 10},
                                         {100000, 10}};
  for (auto [clock, slots] : cases) EXPECT_EQ(raiderSlotsFor(clock), slots) << clock;
}

// Quirk R7.
TEST_F(LoopTest, ClockEvents) {
  // Each case sets the clock one below clockAfter, runs one idle pass and checks what that
  // increment set off; the flags say which shape should be on screen afterwards.
  struct Case {
    float clockAfter;
    int16_t waveBefore, waveAfter;
    bool funnel, arch, line, fortress, craft;
  };
  const Case cases[] = {
      {5000, 0, 1, false, false, false, false, false},
      {82000, 0, 1, false, false, false, false, false},
      {8500, 1, 0, false, false, false, false, false},
      {90000, 1, 0, false, false, false, false, false},
      {89000, 1, 1, false, false, false, false, false},  // the last wave runs on
      {16000, 0, 0, true, false, false, false, false},
      {70000, 0, 0, true, false, false, false, false},
      {33000, 0, 1, false, true, false, false, false},  // a wave and the arch together
      {80000, 0, 0, false, true, false, false, false},
      {50000, 1, 1, false, false, true, false, false},
      {60000, 0, 0, false, false, false, true, false},
      {100000, 0, 0, false, false, false, false, true},
      {16001, 0, 0, false, false, false, false, false},
      {4999, 0, 0, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clockAfter);
    setUpGame(g);
    // Starting the spawn tick at 0 keeps this single pass far from a pod drop.
    s.spawnTick = 0;
    s.raiderWave = c.waveBefore;
    s.gameClock = c.clockAfter - 1;
    idlePasses(1);
    EXPECT_EQ(s.raiderWave, c.waveAfter);
    EXPECT_EQ(at(1, 1) == 92 && at(1, 79) == 47, c.funnel);
    EXPECT_EQ(at(22, 1) == 47 && at(22, 80) == 92, c.arch);
    EXPECT_EQ(span(13, 1, 80) == codes(80, 196), c.line);
    EXPECT_EQ(count(233), c.fortress ? 1 : 0);
    EXPECT_EQ(count(232), c.craft ? 2 : 0);
    // The craft event draws two cells of code 232 and resets the clock to 0; every other case
    // leaves the clock at clockAfter.
    EXPECT_EQ(s.gameClock, c.craft ? 0.0f : c.clockAfter);
  }
}

// Example: 99999 goes to 0 in this pass, but the slot count was chosen from 99999 and so is 10;
// the next pass chooses from 0 and gives 3.
TEST_F(LoopTest, ClockWrapsAndTheCycleStartsAgain) {
  s.gameClock = 99999;
  idlePasses(1);
  EXPECT_EQ(s.gameClock, 0.0f);
  EXPECT_EQ(s.raiderSlots, 10);  // chosen before the increment
  idlePasses(1);
  EXPECT_EQ(s.gameClock, 1.0f);
  EXPECT_EQ(s.raiderSlots, 3);
}

// Quirk R6.
TEST_F(LoopTest, RaiderSlotsUseTheClockBeforeIncrement) {
  // A clock of 14999 still yields 3 slots even though the pass raises it to 15000; only the
  // following pass, reading 15000, yields 6.
  s.gameClock = 14999;
  idlePasses(1);
  EXPECT_EQ(s.raiderSlots, 3);
  idlePasses(1);
  EXPECT_EQ(s.raiderSlots, 6);
}

// Quirk R9.
TEST_F(LoopTest, PodEveryHundredPassesCarriedAcrossGames) {
  // From 60, 39 passes reach 99 with no pod, and the 40th reaches 100, drops one pod and returns
  // the tick to 0; after 100 more passes there has been another drop and the tick is back at 0.
  // The four codes are the pod kinds.
  s.spawnTick = 60;  // left by an earlier game
  idlePasses(39);
  EXPECT_EQ(count(15) + count(206) + count(21) + count(216), 0);
  idlePasses(1);
  EXPECT_EQ(s.spawnTick, 0.0f);
  EXPECT_EQ(count(15) + count(206) + count(21) + count(216), 1);
  idlePasses(100);
  EXPECT_GE(count(15) + count(206) + count(21) + count(216), 1);
  EXPECT_EQ(s.spawnTick, 0.0f);
}

// The tick runs 1 to 4 and wraps to 0 on the fifth pass, so it counts modulo 5.
TEST_F(LoopTest, SpectreTickCountsToFive) {
  std::vector<int> ticks;
  for (int i = 0; i < 6; ++i) {
    idlePasses(1);
    ticks.push_back(s.spectreTick);
  }
  EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3, 4, 0, 1}));
}

// Without a wave the tick stays 0; with raiderWave set and a period of 3 it cycles 1, 2, 0. The
// period overrides the constructor's 30000.
TEST_F(LoopTest, RaiderTickOnlyDuringAWave) {
  s.raiderTick = 0;
  s.raiderPeriod = 3;
  idlePasses(2);
  EXPECT_EQ(s.raiderTick, 0);
  s.raiderWave = 1;
  std::vector<int> ticks;
  for (int i = 0; i < 4; ++i) {
    idlePasses(1);
    ticks.push_back(s.raiderTick);
  }
  EXPECT_EQ(ticks, (std::vector<int>{1, 2, 0, 1}));
}

// Quirk R8.
TEST_F(LoopTest, Keys) {
  // Each case sets up a fresh game with the ship at column 40, no shots and sound on, then polls
  // one key; lower-case l, r and f, space and the down arrow change nothing.
  struct Case {
    const char* name;
    Key key;
    int16_t column;    // ship column after the pass (40 unchanged)
    int16_t shots;     // shots in flight after
    int16_t sound;     // soundOn after
  };
  const Case cases[] = {
      {"L", Key::ch('L'), 39, 0, 1},
      {"K", Key::ch('K'), 39, 0, 1},
      {"left arrow", Key::extended(scan::Left), 39, 0, 1},
      {"soft key 9", Key::extended(scan::F1 + 8), 39, 0, 1},
      {"l", Key::ch('l'), 40, 0, 1},
      {"R", Key::ch('R'), 41, 0, 1},
      {"M", Key::ch('M'), 41, 0, 1},
      {"right arrow", Key::extended(scan::Right), 41, 0, 1},
      {"soft key 10", Key::extended(scan::F1 + 9), 41, 0, 1},
      {"Ins", Key::extended(scan::Ins), 41, 0, 1},
      {"r", Key::ch('r'), 40, 0, 1},
      {"F", Key::ch('F'), 40, 1, 1},
      {"H", Key::ch('H'), 40, 1, 1},
      {"up arrow", Key::extended(scan::Up), 40, 1, 1},
      {"soft key 7", Key::extended(scan::F1 + 6), 40, 1, 1},
      {"f", Key::ch('f'), 40, 0, 1},
      {"@", Key::ch('@'), 40, 0, 0},
      {"soft key 1", Key::extended(scan::F1), 40, 0, 0},
      {"function key 6", Key::extended(scan::F1 + 5), 40, 0, 0},
      {"space", Key::ch(' '), 40, 0, 1},
      {"down arrow", Key::extended(scan::Down), 40, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setUpGame(g);
    s.shotsInFlight = 0;
    s.soundOn = 1;
    passWithKey(c.key);
    EXPECT_EQ(s.shipColumn, c.column);
    EXPECT_EQ(s.shotsInFlight, c.shots);
    EXPECT_EQ(s.soundOn, c.sound);
  }
}

TEST_F(LoopTest, SoundTogglesBothWays) {
  passWithKey(Key::ch('@'));
  EXPECT_EQ(s.soundOn, 0);
  passWithKey(Key::ch('@'));
  EXPECT_EQ(s.soundOn, 1);
}

// One gauge-step case: the burn counters and used counts before updateGauges, then the used
// counts, running flag and supply name expected after it.
struct GaugeCase {
  int16_t fuelBurn, ammoBurn, fuelUsed, ammoUsed;
  int16_t fuelAfter, ammoAfter, running;
  const char* exhausted;
};

// Quirk R2.
TEST_F(LoopTest, GaugeStep) {
  // Fuel burn must exceed 10 to use a fuel cell, and it resets to 0 when it does; any ammo burn
  // above 0 uses one ammo cell. A used count is capped at 35, reaching 35 stops the game and names
  // the supply, and ammo is named when both run out.
  const GaugeCase cases[] = {
      {10, 0, 0, 0, 0, 0, 1, ""},
      {11, 0, 0, 0, 1, 0, 1, ""},
      {0, 1, 0, 0, 0, 1, 1, ""},
      {11, 1, 4, 9, 5, 10, 1, ""},     // one cell of each in the same pass
      {11, 0, 30 + 7, 0, 35, 0, 0, "FUEL"},  // a jump past the end
      {0, 11, 0, 34, 0, 35, 0, "AMMO"},
      {11, 1, 34, 34, 35, 35, 0, "AMMO"},  // both run out: ammo is named
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fuelUsed) + "/" + std::to_string(c.ammoUsed));
    setUpGame(g);
    s.exhaustedSupply.clear();
    s.fuelBurn = c.fuelBurn;
    s.ammoBurn = c.ammoBurn;
    s.fuelUsed = c.fuelUsed;
    s.ammoUsed = c.ammoUsed;
    updateGauges(g);
    EXPECT_EQ(s.fuelUsed, c.fuelAfter);
    EXPECT_EQ(s.ammoUsed, c.ammoAfter);
    EXPECT_EQ(s.running, c.running);
    EXPECT_EQ(s.exhaustedSupply, c.exhausted);
    EXPECT_EQ(s.fuelBurn, c.fuelBurn > 10 ? 0 : c.fuelBurn);
    EXPECT_EQ(s.ammoBurn, 0);
    // Gauge cells lie in columns 45 to 79. With 5 used, columns 75 to 79 are blank and 45 to 74
    // keep code 220 for fuel (row 24) or 179 for ammo (row 25); column 80 is always blank.
    if (c.fuelBurn > 10) {  // the blank part of the gauge matches the count
      for (int col = 45; col <= 79; ++col)
        EXPECT_EQ(at(24, col), col >= 80 - s.fuelUsed ? ' ' : 220) << col;
    }
    if (c.ammoBurn > 0) {
      for (int col = 45; col <= 79; ++col)
        EXPECT_EQ(at(25, col), col >= 80 - s.ammoUsed ? ' ' : 179) << col;
    }
    EXPECT_EQ(at(24, 80), ' ');
  }
}

// Fuel reaching 35 clears running, but the same pass still does its ammo step, so ammoUsed becomes
// 1.
TEST_F(LoopTest, PassOfTheLastCellIsCompletedBeforeTheLoopEnds) {
  s.fuelUsed = 34;
  s.fuelBurn = 11;
  s.ammoBurn = 1;
  idlePasses(1);
  EXPECT_EQ(s.running, 0);
  EXPECT_EQ(s.ammoUsed, 1);  // the ammo step ran after fuel ran out
}

// The '*' key pauses and the second scripted key ends the pause within the same pass. Afterwards
// the prompt's 35 columns are blank, the colour is back to 7 on 0 whatever was in force before,
// and the clock still advanced.
TEST_F(LoopTest, PauseClearsItsPromptAndRestoresTheColour) {
  screen.setColor(23, 0);  // e.g. left by the fortress
  t.host.keys.push_back(Key::ch('*'));
  t.host.keys.push_back(Key::ch('x'));  // the key that ends the pause
  mainLoopPass(g);
  EXPECT_TRUE(t.host.keys.empty());
  EXPECT_EQ(span(25, 1, 35), std::string(35, ' '));
  EXPECT_EQ(screen.attribute(), attrOf(7, 0));
  EXPECT_EQ(s.gameClock, 1.0f);  // the rest of the pass ran
}

// Builds a console by hand so the host can read row 25 at the moment the pause blocks for a key,
// then supplies a space to end it; polls that do not wait return without a key.
TEST(Pause, PromptWhileWaiting) {
  // Shows what row 25 holds while the game waits for the key.
  struct PeekingHost final : Host {
    TextScreen* screen = nullptr;
    std::string row25;
    uint8_t attr = 0;
    void fetchKeys(Keyboard& k, bool wait) override {
      if (!wait) return;
      for (int c = 1; c <= 26; ++c) row25.push_back(static_cast<char>(screen->cellChar(25, c)));
      attr = screen->cell(25, 1).attr;
      k.press(Key::ch(' '));
    }
  };
  TextScreen screen;
  RecordingSpeaker speaker;
  PeekingHost host;
  host.screen = &screen;
  Keyboard keyboard(screen, speaker, host);
  Random random;
  Drives drives;
  Console con{screen, keyboard, speaker, random, drives, host};
  Game g(con);
  pauseGame(g);
  EXPECT_EQ(host.row25, "PRESS ANY KEY TO CONTINUE.");
  // While it waits, the prompt is shown in colour 10 on 0.
  EXPECT_EQ(host.attr, attrOf(10, 0));
}

}  // namespace
}  // namespace gd::test
