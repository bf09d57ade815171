// SPDX-License-Identifier: GPL-3.0-or-later
// Where the data files shipped with the program are found.
#pragma once
#include <filesystem>

namespace gd {

// The shipped instruction file (installed, or in the build tree); empty if
// there is none.
std::filesystem::path shippedInstructions();

}  // namespace gd
