// SPDX-License-Identifier: GPL-3.0-or-later
// The player's shots: firing, the flight step, what a shot meets (read back
// from the screen with cellChar), scoring, the refills the score earns and
// the playfield wipe.
#include "game/shots.h"

#include <algorithm>

#include "console/numbers.h"
#include "game/cell_drawing.h"
#include "game/pieces.h"

namespace gd {

namespace {

using pieces::isBarrier;
using pieces::isTarget;
using pieces::kCraftCore;
using pieces::kFortressCore;
using pieces::kMaxShots;
using pieces::kRaiderCentre;
using pieces::kShipRow;
using pieces::kShotGlyph;

constexpr std::string_view kWipeTune1 =
    "MFL32O3GGAGGO4CO3GGAGGO4CO3GAGDGAGO4CO3GGADGAGFFECO4CO3GFFECDFECDFDFDFO4CO3O4CO3O2O3CO2BAAGO3"
    "CO2BAGEGFFCCCCFE";
constexpr std::string_view kWipeTune2 =
    "MFFEDDCCFFEEDDCO3FFCEEDCCDFFEEDDO4GO5CO4O4CO4BBAGFFEEGADCDO5CO4BBO5CO4GAGFEEFGADDCCCFEFEAGAO5"
    "CO4BGAEAGFEFFDO4CDBO5C";

struct TargetKind {
  int16_t points;
  std::string_view tune;  // empty: no tune of its own
};

TargetKind targetKind(int code) {
  if (const pieces::PodKind* pod = pieces::podShowing(code)) return {pod->points, pod->hitTune};
  switch (code) {
    case kRaiderCentre: return {pieces::kRaiderPoints, {}};
    case kCraftCore: return {pieces::kCraftPoints, {}};
    default: return {0, {}};
  }
}

// Quirk D4: Gives back up to 15 cells of a gauge. The used count never drops below 1
// through a refill, so column 79 is never redrawn here: it stays as the gauge
// step left it until the next cell is booked. That is how the game behaves.
void refillGauge(Game& g, int16_t& used, const pieces::Gauge& gauge) {
  const int first = 80 - used;
  used = wrap16(used - 15);
  if (used < 1) used = 1;
  const int last = 79 - used;
  // Only the gauge's own columns are drawn. The demonstration never books its
  // gauges, so its spectre strikes and raider escapes can push a used count
  // past 35; the cells left of column 45 hold the gauge's label, and past 79
  // used cells the first column would lie off the screen.
  for (int c = std::max(first, pieces::kGaugeFirstColumn); c <= last; ++c) {
    printCodeAt(g.con.screen, gauge.row, c, gauge.refillCell);
  }
}

}  // namespace

void fireShot(Game& g) {
  GameState& s = g.state;
  s.shotsInFlight = wrap16(s.shotsInFlight + 1);
  if (s.ammoUsed + s.shotsInFlight > 35 || s.shotsInFlight > kMaxShots) {
    s.shotsInFlight = wrap16(s.shotsInFlight - 1);
    return;
  }
  int slot = 1;
  while (slot <= kMaxShots && s.shotActive[slot] != 0) ++slot;
  if (slot > kMaxShots) {
    // Cannot happen while shotsInFlight counts the busy slots; refused rather
    // than indexing past the table should the two ever disagree.
    s.shotsInFlight = wrap16(s.shotsInFlight - 1);
    return;
  }
  s.shotSlot = static_cast<int16_t>(slot);
  s.shotActive[slot] = 1;
  s.shotFlightOn = 1;
  s.shotStopped[slot] = 0;
  s.shotColumn[slot] = s.shipColumn;
  s.shotRow[slot] = kShipRow;
}

void advanceShots(Game& g) {
  GameState& s = g.state;
  for (s.shotSlot = 1; s.shotSlot <= kMaxShots; s.shotSlot = wrap16(s.shotSlot + 1)) {
    const int i = s.shotSlot;
    if (s.shotActive[i] != 1) continue;
    s.shotRow[i] = wrap16(s.shotRow[i] - 1);
    if (s.shotRow[i] == 0 || s.shotStopped[i] == 1) {
      s.shotActive[i] = 0;
      s.shotsInFlight = wrap16(s.shotsInFlight - 1);
      // Quirk R1: A flag, not a count: any number of shots ending in one pass book a
      // single ammo cell.
      s.ammoBurn = 1;
      endShot(g);
    } else {
      stepShot(g);
    }
  }
}

void endShot(Game& g) {
  GameState& s = g.state;
  const int i = s.shotSlot;
  const int row = s.shotRow[i] == 0 ? 1 : s.shotRow[i] + 1;
  printCodeAt(g.con.screen, row, s.shotColumn[i], ' ');
}

void stepShot(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  const int i = s.shotSlot;
  s.struckChar = static_cast<int16_t>(screen.cellChar(s.shotRow[i], s.shotColumn[i]));
  if (s.struckChar == kFortressCore) {
    wipePlayfield(g);
    s.shotStopped[i] = 1;
    return;  // no glyph is drawn on the core's cell
  }
  if (isBarrier(s.struckChar)) {
    s.shotStopped[i] = 1;
  } else if (isTarget(s.struckChar)) {
    scoreHit(g);
  }
  // Quirk D7: Every other code lets the shot through; the character is overwritten.
  printCodeAt(screen, s.shotRow[i], s.shotColumn[i], kShotGlyph);
  if (s.shotRow[i] < pieces::kLastPlayfieldRow) printCodeAt(screen, s.shotRow[i] + 1, s.shotColumn[i], ' ');
}

void scoreHit(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  const int i = s.shotSlot;
  const int row = s.shotRow[i];
  const int column = s.shotColumn[i];
  s.shotStopped[i] = 1;

  if (s.struckChar == kRaiderCentre) {
    // Quirk D8: Seven cells centred on the struck one cover every raider shape; the
    // raider learns of its loss by reading its first cell back.
    screen.locate(row, std::max(column - 3, 1));
    screen.print("       ");
  }
  printCodeAt(screen, row, column, ' ');

  const TargetKind kind = targetKind(s.struckChar);
  if (s.soundOn == 1 && !kind.tune.empty()) g.con.speaker.play(kind.tune);
  if (s.struckChar == kRaiderCentre && s.soundOn == 1) {
    for (int16_t f = 3000; f <= 4000; f = wrap16(f + 100)) g.con.speaker.tone(f, 0.4f);
  }

  s.score += static_cast<float>(kind.points);
  if (s.struckChar == kCraftCore) wipePlayfield(g);

  screen.locate(pieces::kScoreRow, pieces::kScoreColumn);
  screen.printNumber(s.score);

  const float thousands = wholePart(s.score / 1000.0f);
  const float twoThousands = wholePart(s.score / 2000.0f);
  if (static_cast<float>(s.fuelBonusCount) < thousands) {
    s.fuelBonusCount = nearestInt(thousands);
    refillFuel(g);
  }
  if (static_cast<float>(s.ammoBonusCount) < twoThousands) {
    s.ammoBonusCount = nearestInt(twoThousands);
    refillAmmo(g);
  }
}

void refillFuel(Game& g) { refillGauge(g, g.state.fuelUsed, pieces::kFuelGauge); }

// Quirk D5: The cells given back show arrows (code 24), not the bars the gauge was
// first drawn with.
void refillAmmo(Game& g) { refillGauge(g, g.state.ammoUsed, pieces::kAmmoGauge); }

void wipePlayfield(Game& g) {
  TextScreen& screen = g.con.screen;
  // Quirk S1: Both tunes select foreground mode and hold the game while they play; the
  // second leaves foreground mode in force for later sounds, as intended.
  if (g.state.soundOn == 1) g.con.speaker.play(kWipeTune1);
  if (g.state.soundOn == 1) g.con.speaker.play(kWipeTune2);
  for (int r = 1; r <= pieces::kLastPlayfieldRow; ++r) {
    screen.locate(r, 1);
    screen.printSpaces(79);
    screen.print(" ");
  }
}

}  // namespace gd
