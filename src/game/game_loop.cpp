// SPDX-License-Identifier: GPL-3.0-or-later
// The game proper: the best ten, the demonstration question, the start
// sequence and the main loop with its clock schedule and gauge step.
#include "game/game_loop.h"

#include <algorithm>
#include <array>

#include "console/numbers.h"
#include "game/attackers.h"
#include "game/demonstration.h"
#include "game/end_of_game.h"
#include "game/pieces.h"
#include "game/setup.h"
#include "game/ship.h"
#include "game/shots.h"
#include "game/structures.h"
#include "scores/best_ten.h"

namespace gd {

namespace {

// Clock values of the schedule, compared with gameClock after its increment.
constexpr std::array<float, 12> kWaveStarts = {5000,  12000, 19000, 26000, 33000, 40000,
                                               47000, 54000, 61000, 68000, 75000, 82000};
// Quirk R7: The last wave runs 8000 passes, not 3500 like the others.
constexpr std::array<float, 12> kWaveEnds = {8500,  15500, 22500, 29500, 36500, 43500,
                                             50500, 57500, 64500, 71500, 78500, 90000};
constexpr float kClockCycle = 100000;
constexpr float kSpawnPeriod = 100;
constexpr int16_t kSpectrePeriod = 5;
using pieces::kGaugeCells;

constexpr std::string_view kStartTune = "MFO3C8F6A14F6C8F6A14F6C6C14C14MB";

bool contains(const std::array<float, 12>& table, float clock) {
  return std::find(table.begin(), table.end(), clock) != table.end();
}

// One gauge's share of the gauge step; returns true when it ran out.
bool bookCell(Game& g, int16_t& used, const pieces::Gauge& gauge) {
  TextScreen& screen = g.con.screen;
  used = wrap16(used + 1);
  if (used >= kGaugeCells) {
    g.state.running = 0;
    used = kGaugeCells;
    screen.locate(gauge.row, pieces::kGaugeFirstColumn);
    screen.printSpaces(kGaugeCells);
    return true;
  }
  // Every used cell is blanked again, so a jump of several cells shows at once.
  screen.locate(gauge.row, pieces::kGaugeLastColumn + 1 - used);
  screen.printSpaces(used);
  return false;
}

void runClockEvents(Game& g) {
  GameState& s = g.state;
  const float clock = s.gameClock;
  if (contains(kWaveStarts, clock)) s.raiderWave = 1;
  if (contains(kWaveEnds, clock)) {
    s.raiderWave = 0;
    endRaiderWave(g);
  }
  if (clock == 16000 || clock == 70000) drawFunnel(g);
  if (clock == 33000 || clock == 80000) drawArch(g);
  if (clock == 50000) drawMidFieldLine(g);
  if (clock == 60000) drawFortress(g);
  if (clock == kClockCycle) {
    s.gameClock = 0;
    drawLargeCraft(g);
  }
}

void askDemonstrationQuestion(Game& g) {
  g.con.screen.locate(1, 1);
  g.con.screen.print("Would you like to see a features demonstration ? (Enter Y or N)");
}

void startSequence(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  s.spectreActive = 0;
  g.con.random.seed(s.randomSeed);
  screen.locate(1, 1);
  screen.printSpaces(79);
  screen.locate(10, 35);
  screen.print("Good Luck !");
  screen.locate(12, 26);
  screen.print("Press Space Bar To Begin Play");
  g.con.keyboard.waitKey();  // any key starts play
  screen.locate(10, 35);
  screen.printSpaces(20);
  screen.locate(12, 21);
  screen.printSpaces(35);
  g.con.speaker.play("MB");
  // Quirk S2: The leading MF holds the game while the tune plays; the trailing MB
  // leaves background mode in force for the rest of the game.
  if (s.soundOn == 1) g.con.speaker.play(kStartTune);
}

}  // namespace

int16_t raiderSlotsFor(float clock) {
  if (clock < 15000) return 3;
  if (clock < 30000) return 6;
  if (clock < 45000) return 8;
  return 10;
}

void runGame(Game& g) {
  GameState& s = g.state;
  g.con.screen.clear();
  loadBestTen(g.bestTen, s.driveLetter);
  showBestTen(g.bestTen);
  for (;;) {
    setUpGame(g);
    askDemonstrationQuestion(g);
    const std::string answer = g.con.keyboard.waitKey();
    if (answer != "Y" && answer != "y") break;
    g.con.screen.locate(1, 1);
    g.con.screen.printSpaces(79);
    g.con.screen.print(" ");
    runDemonstration(g);
    s.score = 0;
    s.fuelUsed = 0;
    s.ammoUsed = 0;
    s.fuelBurn = 0;
    s.ammoBurn = 0;
  }
  startSequence(g);
  while (s.running != 0) {
    mainLoopPass(g);
    g.con.host.pace(Pace::GamePass);
  }
  endOfGame(g);
}

void mainLoopPass(Game& g) {
  GameState& s = g.state;

  s.key = g.con.keyboard.poll();
  // Quirk R8: An extended key acts as the character of its scan code: the arrows as
  // K, M and H, function key 6 as "@", Ins as "R".
  if (s.key.size() == 2) s.key.erase(0, 1);
  const std::string& key = s.key;
  if (key == "@") toggleSound(g);
  if (key == "*") pauseGame(g);
  if (key == "L" || key == "K") moveShipLeft(g);
  if (key == "R" || key == "M") moveShipRight(g);
  if (key == "F" || key == "H") fireShot(g);

  if (s.shotFlightOn == 1) advanceShots(g);

  s.spawnTick += 1;

  s.spectreTick = wrap16(s.spectreTick + 1);
  if (s.spectreTick == kSpectrePeriod) {
    s.spectreTick = 0;
    if (s.spectreActive == 1) spectreStep(g);
  }

  if (s.raiderWave == 1) {
    s.raiderTick = wrap16(s.raiderTick + 1);
    // Quirk R6: Uses the slot count of the previous pass; it is refreshed just below.
    if (s.raiderTick >= s.raiderPeriod) {
      s.raiderTick = 0;
      raiderStep(g);
    }
  }

  s.raiderSlots = raiderSlotsFor(s.gameClock);
  s.gameClock += 1;
  runClockEvents(g);

  if (s.spawnTick == kSpawnPeriod) {
    s.spawnTick = 0;
    dropPod(g);
  }

  updateGauges(g);
}

void toggleSound(Game& g) { g.state.soundOn = g.state.soundOn == 0 ? 1 : 0; }

void pauseGame(Game& g) {
  TextScreen& screen = g.con.screen;
  screen.locate(25, 1);
  screen.setColor(10, 0);
  screen.print("PRESS ANY KEY TO CONTINUE.");
  g.con.keyboard.waitKey();
  screen.locate(25, 1);
  screen.printSpaces(35);
  screen.setColor(7, 0);
}

void updateGauges(Game& g) {
  GameState& s = g.state;
  if (s.fuelBurn > 10) {
    s.fuelBurn = 0;
    if (bookCell(g, s.fuelUsed, pieces::kFuelGauge)) s.exhaustedSupply = "FUEL";
  }
  // Quirk R2: Booked after the fuel, so when both run out in one pass the ammo wins.
  if (s.ammoBurn > 0) {
    s.ammoBurn = 0;
    if (bookCell(g, s.ammoUsed, pieces::kAmmoGauge)) s.exhaustedSupply = "AMMO";
  }
}

}  // namespace gd
