// SPDX-License-Identifier: GPL-3.0-or-later
// The page pause that ends a rank screen and every page of the instructions.
#include "game/page_pause.h"

namespace gd {

void pausePage(Game& g) {
  TextScreen& screen = g.con.screen;
  screen.locate(24, 21);
  screen.setColor(10, 2);
  screen.print("Press Space Bar to Continue");
  screen.setColor(4, 2);
  // Quirk R13: Any key continues, not only the space bar.
  g.con.keyboard.waitKey();
  // Quirk C2: The screen turns green and red on green stays in force for what follows.
  screen.setColor(4, 2);
  screen.clear();
}

}  // namespace gd
