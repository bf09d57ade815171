// SPDX-License-Identifier: GPL-3.0-or-later
// The game's pieces, each named once: the pods, the raider looks, the ship,
// the gauges, the large craft's bands, and the sets of characters a shot meets.
// Codes are code-page-437 character codes; the screen is the only map of the
// playfield, so these codes are also how every routine recognises a piece.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace gd::pieces {

// The playfield is rows 1 to 22; the ship's row follows it.
constexpr int kLastPlayfieldRow = 22;

// The ship: a smiling face on row 23. It selects no colour of its own.
constexpr int kShipRow = 23;
constexpr uint8_t kShipGlyph = 1;

// A shot in flight.
constexpr uint8_t kShotGlyph = 179;
constexpr int kMaxShots = 5;

// Cores and centres a shot scores on.
constexpr uint8_t kRaiderCentre = 'O';
constexpr uint8_t kCraftCore = 232;
constexpr uint8_t kFortressCore = 233;
constexpr int16_t kRaiderPoints = 250;
constexpr int16_t kCraftPoints = 500;

// The spectre's trail.
constexpr uint8_t kTrailGlyph = 157;

// A pod kind: what it shows, what a hit earns (and a pod left standing costs
// at the end), the tune of a hit, and the least kind roll that drops it.
struct PodKind {
  uint8_t code;
  int16_t colour;  // on black; every pod colour blinks
  int16_t points;
  std::string_view hitTune;
  float leastRoll;
};
// In the order of the instruction viewer's table (by points).
constexpr std::array<PodKind, 4> kPods = {{
    {15, 20, 10, "MBO5L16FA", 0.4f},
    {206, 29, 50, "MBO1L16FAO2C", 0.2f},
    {21, 22, 100, "MBO2L16FAO3CO2G", 0.0f},
    {216, 26, 300, "MBO3L16FAO4CO3GAF", 0.9f},
}};

// The pod a kind roll drops: the kind with the greatest least roll not above it.
constexpr const PodKind& podForRoll(float roll) {
  const PodKind* best = &kPods[2];  // least roll 0: every roll drops at least this
  for (const PodKind& p : kPods) {
    if (roll >= p.leastRoll && p.leastRoll > best->leastRoll) best = &p;
  }
  return *best;
}

// The pod a character code shows, or nullptr.
constexpr const PodKind* podShowing(int code) {
  for (const PodKind& p : kPods) {
    if (p.code == code) return &p;
  }
  return nullptr;
}

// A raider look: its shape and the colours a launch gives it (the instruction
// viewer's legend shows them the same way). Kinds are numbered from 1.
struct RaiderLook {
  std::string_view shape;
  int16_t foreground;
  int16_t background;
};
constexpr std::array<RaiderLook, 4> kRaiderLooks = {{
    {"<<O>>", 14, 5},
    {"\xC4O\xC4", 2, 4},               // ─O─
    {"\xAE\xAEO\xAF\xAF", 12, 1},      // ««O»»
    {"\xD6O\xB7", 13, 2},               // ╓O╖
}};
constexpr const RaiderLook& raiderLook(int kind) { return kRaiderLooks[static_cast<std::size_t>(kind - 1)]; }
// Erases a raider: five cells, even for a three-wide shape.
constexpr std::string_view kRaiderBlank = "     ";
// The words the instruction viewer writes downwards beside the legend.
constexpr std::array<std::string_view, 3> kLegendWords = {"ALIEN", "RAIDER", "SHIPS"};

// The large craft's bands: ten ■, six ─, four ∩.
constexpr std::string_view kCraftTop = "\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE";
constexpr std::string_view kCraftDeck = "\xC4\xC4\xC4\xC4\xC4\xC4";
constexpr std::string_view kCraftKeel = "\xEF\xEF\xEF\xEF";

// The flash of row 23 when the spectre strikes the ship.
constexpr uint8_t kFlashBlock = 219;

// The gauges: 35 cells each, columns 45 to 79; a gauge empties from its right
// end. Refilled ammunition cells show arrows, not the bars the gauge began with.
struct Gauge {
  int row;
  uint8_t fullCell;
  uint8_t refillCell;
};
constexpr int kGaugeFirstColumn = 45;
constexpr int kGaugeLastColumn = 79;
constexpr int16_t kGaugeCells = 35;
constexpr Gauge kFuelGauge{24, 220, 220};
constexpr Gauge kAmmoGauge{25, 179, 24};

// The status line's score number.
constexpr int kScoreRow = 24;
constexpr int kScoreColumn = 9;

// Barrier characters: a shot stops on them and wears them away. The spectre's
// trail is one of them.
constexpr std::array<uint8_t, 7> kBarriers = {'/', '\\', 196, 205, 186, 234, kTrailGlyph};
// Targets: a shot stops on them and scores what they are worth.
constexpr std::array<uint8_t, 6> kTargets = {kRaiderCentre, 15, 21, kCraftCore, 206, 216};

constexpr bool isBarrier(int code) {
  return std::find(kBarriers.begin(), kBarriers.end(), code) != kBarriers.end();
}
constexpr bool isTarget(int code) {
  return std::find(kTargets.begin(), kTargets.end(), code) != kTargets.end();
}

}  // namespace gd::pieces
