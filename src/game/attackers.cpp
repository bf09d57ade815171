// STAND-IN: the spectre and the raiders are not built yet; these bodies do
// nothing so the main loop can call them on its schedule.
#include "game/attackers.h"

namespace gd {

void spectreStep(Game&) {}
void startSpectreFlight(Game&) {}
void spectreStrike(Game&) {}
void raiderStep(Game&) {}
void launchRaider(Game&, int) {}
void moveRaider(Game&, int) {}
void endRaiderWave(Game&) {}

}  // namespace gd
