// STAND-IN: the instruction viewer is not built yet; it only clears the screen.
#include "session/instructions.h"

namespace gd {

void showInstructions(Game& g) { g.con.screen.clear(); }
void showPodTable(Game&) {}
void showRaiderLegend(Game&) {}

}  // namespace gd
