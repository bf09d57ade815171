// SPDX-License-Identifier: GPL-3.0-or-later
// The one record of all game state for the whole program run, and the small
// context the game's routines act through. Routines take a Game& and
// communicate only through these fields and the screen.
#pragma once
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/one_based.h"
#include "scores/best_ten.h"

namespace gd {

struct GameState {
  // Session (start-up and restart).
  std::string driveLetter;
  int16_t randomSeed = 0;
  std::string answer;
  std::string spareKey;

  // Shared play state.
  int16_t soundOn = 0;
  int16_t running = 0;
  std::string key;
  float score = 0;
  int16_t fuelUsed = 0;
  int16_t ammoUsed = 0;
  int16_t fuelBurn = 0;
  int16_t ammoBurn = 0;
  std::string exhaustedSupply;
  int16_t fuelBonusCount = 0;
  int16_t ammoBonusCount = 0;
  float rankThresholdLow = 0;
  float rankThresholdHigh = 0;

  // Clock and schedule.
  float gameClock = 0;
  float spawnTick = 0;
  int16_t spectreTick = 0;
  int16_t raiderWave = 0;
  int16_t raiderTick = 0;
  int16_t raiderPeriod = 0;
  int16_t raiderSlots = 0;

  // Ship.
  int16_t shipColumn = 0;
  int16_t shipLeftColumn = 0;
  int16_t shipRightColumn = 0;

  // Shots.
  OneBased<int16_t, 5> shotActive;
  OneBased<int16_t, 5> shotRow;
  OneBased<int16_t, 5> shotColumn;
  OneBased<int16_t, 5> shotStopped;
  int16_t shotsInFlight = 0;
  int16_t shotFlightOn = 0;
  int16_t shotSlot = 0;
  int16_t struckChar = 0;

  // Pods and structures.
  float podKindRoll = 0;
  float podRowRoll = 0;
  float podColumnRoll = 0;
  int16_t podChar = 0;
  int16_t podColor = 0;
  int16_t podRow = 0;
  int16_t podColumn = 0;
  int16_t podFuelCount = 0;
  int16_t podSpectreCount = 0;
  int16_t barrierRow = 0;
  int16_t barrierColumn = 0;
  float fortressRoll = 0;
  int16_t fortressRow = 0;
  int16_t fortressColumn = 0;
  float craftRoll = 0;
  int16_t craftRow = 0;
  int16_t craftColumn = 0;

  // Spectre.
  int16_t spectreActive = 0;
  int16_t spectreRow = 0;
  int16_t spectreTarget = 0;
  float spectreX = 0;
  float spectreSlope = 0;
  int16_t trailLength = 0;
  OneBased<int16_t, 22> trailRow;
  OneBased<int16_t, 22> trailColumn;
  OneBased<int16_t, 22> trailChar;

  // Raiders.
  int16_t raiderSlot = 0;
  OneBased<int16_t, 10> raiderActive;
  OneBased<int16_t, 10> raiderDestroyed;
  OneBased<int16_t, 10> raiderRow;
  OneBased<int16_t, 10> raiderColumn;
  OneBased<int16_t, 10> raiderRowStep;
  OneBased<int16_t, 10> raiderColumnStep;
  OneBased<int16_t, 10> raiderShape;
  OneBased<int16_t, 10> raiderForeground;
  OneBased<int16_t, 10> raiderBackground;

  // Demonstration.
  float demoClock = 0;
  float demoSpawnTick = 0;
  int16_t demoSpectreTick = 0;
  int16_t demoRaiderWave = 0;

  // End of game.
  int16_t tallyRow = 0;
  int16_t tallyColumn = 0;
};

// Choices of the player that are not part of the game's rules.
struct GameOptions {
  // Rank screens show only their final screen (for players sensitive to flashing).
  bool noFlash = false;
};

// The context every routine of the game acts through.
struct Game {
  GameState state;
  Console& con;
  GameOptions options;
  // The best ten, loaded at the start of every game.
  BestTen bestTen;

  explicit Game(Console& console) : con(console), bestTen(console) {}
};

}  // namespace gd
