// SPDX-License-Identifier: GPL-3.0-or-later
// The features demonstration: the game plays itself on its own fast clock,
// with moves chosen by divisibility of that clock instead of keys.
#include "game/demonstration.h"

#include <algorithm>
#include <array>

#include "console/numbers.h"
#include "game/attackers.h"
#include "game/game_loop.h"
#include "game/ship.h"
#include "game/shots.h"
#include "game/structures.h"

namespace gd {

namespace {

constexpr std::array<int, 8> kWaveStarts = {100, 750, 1500, 2500, 3750, 5000, 6500, 8000};
constexpr std::array<int, 8> kWaveEnds = {300, 1000, 2000, 3000, 4500, 6000, 7500, 10000};
constexpr int kClockWrap = 10500;
constexpr float kPodDropTicks = 28.0f;
constexpr int16_t kSpectrePasses = 3;

bool isOneOf(const std::array<int, 8>& table, int n) {
  return std::find(table.begin(), table.end(), n) != table.end();
}

int16_t demoRaiderSlots(float clock) {
  if (clock < 2500.0f) return 3;
  if (clock < 4000.0f) return 6;
  if (clock < 6000.0f) return 8;
  return 10;
}

void makeScheduledMoves(Game& g, int n) {
  if (n % 17 == 0) {
    moveShipLeft(g);
    fireShot(g);
  }
  if (n % 13 == 0) {
    moveShipRight(g);
    moveShipRight(g);
    moveShipRight(g);
  }
  if (n % 18 == 0) {
    fireShot(g);
    moveShipRight(g);
    moveShipRight(g);
    fireShot(g);
  }
}

void fireScheduledEvents(Game& g, int n) {
  GameState& s = g.state;
  if (isOneOf(kWaveStarts, n)) s.demoRaiderWave = 1;
  if (isOneOf(kWaveEnds, n)) {
    s.demoRaiderWave = 0;
    endRaiderWave(g);
  }
  if (n == 230 || n == 1230) drawFunnel(g);
  if (n == 450 || n == 1450) drawArch(g);
  if (n == 850) drawMidFieldLine(g);
  if (n == 4000) drawFortress(g);
  if (n == kClockWrap) {
    s.demoClock = 0;
    drawLargeCraft(g);
  }
}

void demonstrationPass(Game& g) {
  GameState& s = g.state;
  s.key = g.con.keyboard.poll();
  if (!s.key.empty()) {
    // Quirk M1: Extended keys are not reduced here: an F6 that means "@" in play ends
    // the demonstration like any other key.
    if (s.key == "@") {
      toggleSound(g);
    } else {
      s.running = 0;  // the rest of this pass still runs
    }
  }

  // The clock counts before anything reads it (the main loop counts later).
  s.demoClock = s.demoClock + 1.0f;
  const int n = nearestInt(s.demoClock);

  makeScheduledMoves(g, n);
  if (s.shotFlightOn == 1) advanceShots(g);

  s.demoSpawnTick = s.demoSpawnTick + 1.0f;
  s.demoSpectreTick = wrap16(s.demoSpectreTick + 1);
  if (s.demoSpectreTick == kSpectrePasses) {
    s.demoSpectreTick = 0;
    if (s.spectreActive == 1) spectreStep(g);
  }
  if (s.demoRaiderWave == 1) {
    s.raiderTick = wrap16(s.raiderTick + 1);
    if (s.raiderTick >= s.raiderPeriod) {
      s.raiderTick = 0;
      raiderStep(g);
    }
  }
  s.raiderSlots = demoRaiderSlots(s.demoClock);

  fireScheduledEvents(g, n);

  if (s.demoSpawnTick == kPodDropTicks) {
    s.demoSpawnTick = 0;
    dropPod(g);
  }
  // Quirk M4: launchRaider reads gameClock: it sees the demonstration's time scaled up,
  // which is how demonstration waves reach the random launch directions.
  s.gameClock = 20.0f * s.demoClock;
}

}  // namespace

void runDemonstration(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  s.running = 1;
  screen.locate(25, 1);
  screen.setColor(0, 7);
  screen.print("PRESS ANY KEY TO END AUTO PLAY.");
  screen.setColor(7, 0);

  // Quirk M2, M3: Fuel and ammunition are never booked here, so only a key ends it; the
  // strike and escape costs still pile up in fuelUsed and ammoUsed, and once
  // ammoUsed passes 35 fireShot refuses every shot until the game after
  // resets it. The random generator is not reseeded, and demoClock, the tick
  // counters and the wave flag carry over into the next demonstration.
  while (s.running != 0) {
    g.con.host.pace(Pace::DemoPass);
    demonstrationPass(g);
  }
  s.gameClock = 0;
  s.shotsInFlight = 0;
}

}  // namespace gd
