// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/cell_drawing.h"
#include "game/end_of_game.h"
#include "game/pieces.h"
#include "game/shots.h"
#include "game_fixture.h"

namespace gd::test {
namespace {

using PiecesTest = GameTest;

// For every pod kind: what a shot at it earns is what the end-of-game tally
// takes back for it left standing, and both are the table's points.
TEST_F(PiecesTest, PodPointsScoredAndTakenBackAgree) {
  for (const pieces::PodKind& pod : pieces::kPods) {
    SCOPED_TRACE(static_cast<int>(pod.code));

    TestGame shot;
    initGameState(shot.game);
    setUpGame(shot.game);
    printCodeAt(shot.screen, 10, 40, pod.code);
    shot.game.state.score = 1000;
    fireShot(shot.game);
    for (int pass = 0; pass < 13; ++pass) advanceShots(shot.game);
    const float earned = shot.game.state.score - 1000;

    TestGame tally;
    initGameState(tally.game);
    setUpGame(tally.game);
    printCodeAt(tally.screen, 10, 40, pod.code);
    tally.game.state.score = 1000;
    tally.host.keys = {ScriptedHost::idle(), Key::ch(' ')};  // nothing pending, then a key
    tallyPods(tally.game);
    const float takenBack = 1000 - tally.game.state.score;

    EXPECT_EQ(earned, static_cast<float>(pod.points));
    EXPECT_EQ(takenBack, static_cast<float>(pod.points));
  }
}

// The kind roll's boundaries drop the kinds the table names.
TEST_F(PiecesTest, KindRollBoundaries) {
  const struct {
    float roll;
    uint8_t code;
  } cases[] = {{0.0f, 21}, {0.1999999f, 21}, {0.2f, 206}, {0.3999999f, 206},
               {0.4f, 15}, {0.8999999f, 15}, {0.9f, 216}, {0.9999999f, 216}};
  for (const auto& c : cases) EXPECT_EQ(pieces::podForRoll(c.roll).code, c.code) << c.roll;
}

}  // namespace
}  // namespace gd::test
