// STAND-IN: the demonstration is not built yet; it returns at once.
#include "game/demonstration.h"

namespace gd {

void runDemonstration(Game&) {}

}  // namespace gd
