#include "app/program.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "app/audio_setup.h"
#include "game/game_state.h"
#include "session/session.h"

namespace gd {
namespace {

namespace fs = std::filesystem;

fs::path userDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share";
  return {};
}

}  // namespace

// Where the shipped instruction file is: installed beside the program's share
// directory, or in the build tree next to the program.
fs::path shippedInstructions() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path candidates[] = {
      exe.parent_path().parent_path() / "share/glimmerdome/INSTRUC.TXT",
      exe.parent_path().parent_path().parent_path() / "data/INSTRUC.TXT",
  };
  for (const fs::path& p : candidates) {
    if (fs::is_regular_file(p, ec)) return p;
  }
  return {};
}

void setUpDrives(const CommonOptions& options, Drives& drives) {
  if (!options.drives.empty()) {
    // Given directories are used as they stand.
    for (const auto& [letter, dir] : options.drives) drives.map(letter, dir);
    return;
  }
  fs::path base = userDataDir();
  if (base.empty()) return;  // no home: both letters stay unmapped ("Disk not Ready")
  fs::path instructions = shippedInstructions();
  for (char letter : {'A', 'B'}) {
    fs::path dir = base / "glimmerdome" / std::string(1, letter);
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
      fs::create_directories(dir, ec);
      if (!ec && !instructions.empty()) {
        fs::copy_file(instructions, dir / "INSTRUC.TXT", fs::copy_options::skip_existing, ec);
      }
    }
    drives.map(letter, dir);
  }
}

int runOnHost(Host& host, TextScreen& screen, Speaker& speaker, const CommonOptions& options,
              std::size_t keyQueueLimit) {
  Keyboard keyboard(screen, speaker, host);
  keyboard.setQueueLimit(keyQueueLimit);
  screen.attachSpeaker(&speaker);
  Random random;
  Drives drives;
  setUpDrives(options, drives);
  Console console{screen, keyboard, speaker, random, drives, host};
  attachSpeaker(speaker, keyboard, host);
  int status = 0;
  {
    Game game(console);
    game.options.noFlash = options.noFlash;
    status = runProgram(game);
  }
  screen.attachSpeaker(nullptr);
  return status;
}

}  // namespace gd
