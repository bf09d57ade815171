// SPDX-License-Identifier: GPL-3.0-or-later
// The sound engine's queue, modes and waits on a virtual clock: when each
// request returns, what it queues, and how Ctrl+Break and a 0-step tone act.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/keyboard.h"
#include "console/sound_engine.h"
#include "console/text_screen.h"
#include "support/test_console.h"

namespace gd {
namespace {

// A virtual clock that can run a hook inside a wait (where a real host would
// deliver a Ctrl+Break), and that notes what was laid on its voice.
class ProbeClock final : public SoundClock {
 public:
  uint64_t now() override { return inner.now(); }
  uint64_t schedule(const SoundEntry& e, uint64_t at) override {
    uint64_t start = inner.schedule(e, at);
    voice.push_back(std::to_string(start) + "+" + std::to_string(e.steps));
    return start;
  }
  void silence() override { voice.push_back("silence"); }
  void waitUntil(uint64_t step) override {
    ++waits;
    if (duringWait) {
      auto hook = std::move(duringWait);
      duringWait = nullptr;
      hook(step);
      return;
    }
    inner.waitUntil(step);
  }
  VirtualSoundClock inner;
  std::function<void(uint64_t)> duringWait;
  std::vector<std::string> voice;
  int waits = 0;
};

struct EngineFixture : testing::Test {
  EngineFixture() {
    auto owned = std::make_unique<ProbeClock>();
    clock = owned.get();
    engine = std::make_unique<SoundEngine>(std::move(owned));
    keyboard = std::make_unique<Keyboard>(screen, *engine, host);
    engine->attach(*keyboard, host);
    engine->setLog(&log);
  }
  uint64_t now() { return clock->now(); }
  // Total steps in the log since the last call.
  int loggedSteps() {
    std::istringstream in(log.str());
    log.str("");
    std::string what;
    int steps = 0;
    int total = 0;
    while (in >> what >> steps) total += steps;
    return total;
  }

  TextScreen screen;
  test::ScriptedHost host;
  ProbeClock* clock = nullptr;
  std::unique_ptr<SoundEngine> engine;
  std::unique_ptr<Keyboard> keyboard;
  std::ostringstream log;
};

TEST_F(EngineFixture, ForegroundToneWaitsOnlyForTheOneBefore) {
  engine->tone(880, 1);
  EXPECT_EQ(now(), 0u);
  engine->tone(880, 1);
  EXPECT_EQ(now(), 32u);  // the first has ended, the second has begun
  engine->tone(880, 1);
  EXPECT_EQ(now(), 64u);
  EXPECT_EQ(clock->voice, (std::vector<std::string>{"0+32", "32+32", "64+32"}));
}

TEST_F(EngineFixture, BackgroundQueueHolds256BesideTheOnePlaying) {
  engine->play("MB");
  std::vector<uint64_t> returns;
  for (int i = 0; i < 300; ++i) {
    engine->tone(440, 1);
    returns.push_back(now());
  }
  for (int i = 0; i < 257; ++i) ASSERT_EQ(returns[i], 0u) << i;
  for (int i = 257; i < 300; ++i) ASSERT_EQ(returns[i], 32u * (i - 256)) << i;
  EXPECT_EQ(engine->queued(), 256u);
  EXPECT_EQ(loggedSteps(), 300 * 32);
}

TEST_F(EngineFixture, StartTuneHoldsTheGameUntilItsLastEntryBegins) {
  engine->play("MB");
  engine->play("MFO3C8F6A14F6C8F6A14F6C6C14C14MB");
  EXPECT_EQ(loggedSteps(), 1581);
  EXPECT_EQ(now(), 1571u);  // the last note's silent part has just begun
  EXPECT_FALSE(engine->music().foreground);
  EXPECT_EQ(engine->queued(), 0u);
  // Laid back to back from step 0, with no gap.
  EXPECT_EQ(clock->voice.front(), "0+126");
  EXPECT_EQ(clock->voice.back(), "1571+10");
  // Background from here on: a pod tune returns at once.
  engine->play("MBO5L16FA");
  EXPECT_EQ(now(), 1571u);
}

TEST_F(EngineFixture, ForegroundAfterBackgroundWaitsForTheWholeQueue) {
  engine->play("MBL16CDE");  // 3 x (63 + 9) steps
  EXPECT_EQ(now(), 0u);
  engine->play("MFL32O3GG");
  engine->play("A");
  EXPECT_TRUE(log.str().ends_with("\n880 31\nrest 4\n")) << log.str();
  EXPECT_EQ(now(), 216u + 35 + 35 + 31);  // the A's silent part has begun
  EXPECT_TRUE(engine->music().foreground);
}

TEST_F(EngineFixture, ToneDurations) {
  struct Case {
    float ticks;
    int steps;
  };
  engine->play("MB");
  for (Case c : {Case{0.1f, 3}, Case{0.4f, 13}, Case{1, 32}, Case{4, 128}, Case{0.015625f, 1},
                 Case{0.046875f, 2}, Case{2047.99f, 65535}, Case{3000, 65535}, Case{65535.9f, 65535}}) {
    engine->tone(1000, c.ticks);
    EXPECT_EQ(loggedSteps(), c.steps) << c.ticks;
  }
}

TEST_F(EngineFixture, ZeroStepToneSilencesAndEmptiesTheQueue) {
  engine->play("MBT200");
  for (int i = 0; i < 10; ++i) engine->tone(440, 1);
  clock->voice.clear();
  engine->tone(1000, 0.01f);
  EXPECT_EQ(clock->voice, std::vector<std::string>{"silence"});
  EXPECT_EQ(engine->queued(), 0u);
  EXPECT_EQ(loggedSteps(), 320);  // the stop itself queues nothing
  EXPECT_EQ(engine->music().tempo, 200);
  // The next tone starts at once, not after what was dropped.
  engine->tone(440, 1);
  EXPECT_EQ(clock->voice.back(), "0+32");
}

TEST_F(EngineFixture, ToneErrors) {
  for (auto [f, ticks] : std::vector<std::pair<int16_t, float>>{
           {36, 1}, {-5, 1}, {440, 65536}, {440, -0.5f}, {440, std::nanf("")}}) {
    try {
      engine->tone(f, ticks);
      ADD_FAILURE() << f << " " << ticks;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.message, "Illegal function call in tone");
    }
  }
  EXPECT_EQ(log.str(), "");
}

TEST_F(EngineFixture, PlayErrorEndsAfterWhatCameBefore) {
  engine->play("MB");
  EXPECT_THROW(engine->play("O2AO3B#"), FatalError);
  EXPECT_EQ(log.str(), "440 254\nrest 36\n");
}

TEST_F(EngineFixture, PendingBreakEndsAWaitForRoom) {
  engine->play("MB");
  keyboard->pressBreak();
  for (int i = 0; i < 257; ++i) engine->tone(440, 1);  // room: the break stays pending
  EXPECT_TRUE(keyboard->breakPending());
  EXPECT_THROW(engine->tone(440, 1), BreakEnd);
  EXPECT_FALSE(keyboard->breakPending());
}

TEST_F(EngineFixture, BreakDuringAWaitForRoomEndsIt) {
  engine->play("MB");
  for (int i = 0; i < 257; ++i) engine->tone(440, 1);
  // The break empties the queue, so there is room, yet the wait still ends the run.
  clock->duringWait = [this](uint64_t) { keyboard->pressBreak(); };
  EXPECT_THROW(engine->tone(440, 1), BreakEnd);
  EXPECT_EQ(engine->queued(), 0u);
}

TEST_F(EngineFixture, BreakDuringAForegroundTuneSilencesAndTheRestFollows) {
  clock->duringWait = [this](uint64_t step) {
    clock->inner.waitUntil(step / 2);
    keyboard->pressBreak();
  };
  engine->play("MFL16CDE");  // C 63 + 9, D 63 + 9, E 63 + 9
  // Broken at step 31 while C sounded: the rest starts at once from there.
  EXPECT_EQ(now(), 31u + 9 + 72 + 63);
  EXPECT_EQ(clock->voice[6], "silence");
  EXPECT_EQ(clock->voice[7], "31+9");
  EXPECT_EQ(loggedSteps(), 3 * 72);  // every entry logged once
  // A foreground wait leaves the break for the next read.
  EXPECT_TRUE(keyboard->breakPending());
  EXPECT_TRUE(engine->music().foreground);
  EXPECT_EQ(engine->music().length, 16);
}

TEST_F(EngineFixture, LongForegroundRunIsLaidAheadInABoundedWindow) {
  std::string music = "MFL64";
  for (int i = 0; i < 200; ++i) music += "C";
  engine->play(music);
  EXPECT_EQ(now(), 200u * 17 - 2);
  EXPECT_EQ(clock->voice.size(), 400u);
  EXPECT_GT(clock->waits, 300);  // it waited entry by entry, not once for all
}

TEST_F(EngineFixture, BellGoesThroughIt) {
  screen.attachSpeaker(engine.get());
  engine->play("MB");
  screen.writeChar(7);
  EXPECT_EQ(log.str(), "800 128\n");
}

}  // namespace
}  // namespace gd
