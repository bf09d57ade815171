// SPDX-License-Identifier: GPL-3.0-or-later
// The front ends of the native program: the terminal by default, the window
// when asked for.
#include "app/front_end.h"
#include "app/terminal_setup.h"
#include "app/window_setup.h"

namespace gd {

FrontEndTable frontEnds() {
  FrontEndTable table;
  table.push_back(terminalFrontEnd());
  table.push_back(windowFrontEnd());
  return table;
}

}  // namespace gd
