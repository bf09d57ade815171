// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/shipped_data.h"

#include <system_error>

namespace gd {

namespace fs = std::filesystem;

// Installed beside the program's share directory (bin/ and share/glimmerdome,
// or the games layout games/ and share/games/glimmerdome), or in the build
// tree two folders below its top (src/app, src/server).
fs::path shippedInstructions() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path candidates[] = {
      exe.parent_path().parent_path() / "share/glimmerdome/INSTRUC.TXT",
      exe.parent_path().parent_path() / "share/games/glimmerdome/INSTRUC.TXT",
      exe.parent_path().parent_path().parent_path() / "data/INSTRUC.TXT",
  };
  for (const fs::path& p : candidates) {
    if (fs::is_regular_file(p, ec)) return p;
  }
  return {};
}

}  // namespace gd
