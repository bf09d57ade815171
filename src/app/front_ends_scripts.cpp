// SPDX-License-Identifier: GPL-3.0-or-later
// A native program built without its front ends: key scripts only.
#include "app/front_end.h"

namespace gd {

FrontEndTable frontEnds() {
  FrontEndTable table;
  table.push_back(scriptsOnly());
  return table;
}

}  // namespace gd
