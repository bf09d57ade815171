// SPDX-License-Identifier: GPL-3.0-or-later
// End of game: the exhausted supply, the pod tally and the rank screens.
#include "game/end_of_game.h"

#include "game/page_pause.h"
#include "game/pieces.h"

namespace gd {

namespace {

// Cells of the tally between two pauses for the front end: ten steps a row,
// so the scan is seen crossing the field rather than only its blank result.
constexpr int kCellsPerTallyStep = 8;

// Points a pod left standing costs: what shooting it would have earned.
int podPoints(int code) {
  const pieces::PodKind* pod = pieces::podShowing(code);
  return pod != nullptr ? pod->points : 0;
}

void discardPendingKeys(Game& g) {
  while (!g.con.keyboard.poll().empty()) {
  }
}

}  // namespace

void endOfGame(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  screen.locate(25, 1);
  screen.printSpaces(79);
  screen.locate(25, 1);
  screen.print("YOU HAVE RUN OUT OF ");
  screen.print(s.exhaustedSupply);
  screen.print("  - ");
  screen.setColor(23, 0);
  screen.print("PLEASE STAND BY ");
  screen.setColor(7, 0);

  if (g.bestTen.scores[BestTen::kPlaces] >= s.score) {
    // Even the score before deductions cannot enter the best ten.
    discardPendingKeys(g);
    // Covers columns 25-52, the supply word being always four letters.
    screen.locate(25, 25);
    screen.print("  Press any key to continue.");
    g.con.keyboard.waitKey();
    screen.clear();
    screen.print("Even before subtracting points for remaining PODS, your preliminary score of ");
    screen.printNumber(s.score);
    screen.printLine(" was not in the top ten.");
    screen.printLine("Perhaps you should think about your strategy.");
    return;
  }

  tallyPods(g);
  showRank(g);
  placeScore(g.bestTen, s.score);
}

void tallyPods(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  // The loop counters are the state's own fields, left one past their last
  // value when the scan ends.
  for (s.tallyRow = 1; s.tallyRow <= 22; ++s.tallyRow) {
    screen.locate(25, 49);
    screen.print("CHECKING QUADSPK");
    screen.printNumber(s.tallyRow);
    screen.print("FOR PODS.");
    for (s.tallyColumn = 1; s.tallyColumn <= 80; ++s.tallyColumn) {
      // Quirk D11: Only the character shown counts: a pod hidden under a trail or a
      // raider is not deducted.
      int points = podPoints(screen.cellChar(s.tallyRow, s.tallyColumn));
      if (points != 0) s.score -= static_cast<float>(points);
      // Rewritten after every cell, changed or not.
      screen.locate(24, 9);
      screen.printNumber(s.score);
      // The cell flickers through two marks and ends blank.
      screen.locate(s.tallyRow, s.tallyColumn);
      screen.print("<");
      screen.locate(s.tallyRow, s.tallyColumn);
      screen.print("=");
      screen.locate(s.tallyRow, s.tallyColumn);
      screen.print(" ");
      if (s.tallyColumn % kCellsPerTallyStep == 0) g.con.host.pace(Pace::TallyStep);
    }
    if (s.soundOn == 1) g.con.speaker.play("L64O1GEECGFO2CO1O2CO1");
  }
  screen.locate(25, 1);
  screen.printSpaces(79);
  // Keys pressed during the scan must not skip the wait below.
  discardPendingKeys(g);
  screen.locate(1, 1);
  screen.print("Please press any key to continue.");
  g.con.keyboard.waitKey();
  screen.clear();
}

void showRank(Game& g) {
  const GameState& s = g.state;
  if (s.score > s.rankThresholdHigh) {
    showCommunicatorRank(g);
    pausePage(g);
  } else if (s.score > s.rankThresholdLow) {
    showSaverRank(g);
    pausePage(g);
  }
}

void showSaverRank(Game& g) {
  TextScreen& screen = g.con.screen;
  if (g.options.noFlash) {
    // Only the screen the flashing ends on: black, with black on white in force.
    screen.setColor(7, 0);
    screen.clear();
    screen.setColor(0, 7);
  } else {
    // Quirk C3: The first clear of each round is in the colours in effect: from the
    // second round on that is white, so the screen flashes white and black.
    for (int i = 0; i < 50; ++i) {
      screen.clear();
      g.con.host.pace(Pace::FlashFrame);
      screen.setColor(7, 0);
      screen.clear();
      g.con.host.pace(Pace::FlashFrame);
      screen.setColor(0, 7);
    }
  }
  screen.setColor(0, 7);
  screen.locate(1, 28);
  screen.printLine("YOU ARE A UNIVERSE SAVER.");
}

void showCommunicatorRank(Game& g) {
  TextScreen& screen = g.con.screen;
  if (g.options.noFlash) {
    // Only the screen the flashing ends on: the last background, white.
    screen.setColor(4, 7);
    screen.clear();
    screen.setColor(0, 7);
  } else {
    // White alternates with each of the eight backgrounds in turn.
    for (int i = 0; i < 40; ++i) {
      for (int b = 0; b <= 7; ++b) {
        screen.clear();
        g.con.host.pace(Pace::FlashFrame);
        screen.setColor(4, b);
        screen.clear();
        g.con.host.pace(Pace::FlashFrame);
        screen.setColor(0, 7);
      }
    }
  }
  screen.setColor(0, 7);
  screen.locate(12, 25);
  screen.printLine("YOU ARE A GALAXAN COMMUNICATOR.");
  screen.setColor(2, 4);
}

}  // namespace gd
