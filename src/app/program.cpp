#include "app/program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>
#include <unistd.h>

#include "console/errors.h"
#include "frontends/headless/headless_host.h"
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

}  // namespace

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

KeyFiles::KeyFiles() = default;
KeyFiles::~KeyFiles() = default;

bool KeyFiles::open(const CommonOptions& options, const std::string& recordHeader) {
  if (!options.keysPath.empty()) {
    std::ifstream scriptFile(options.keysPath);
    if (!scriptFile) {
      std::cerr << "glimmerdome: cannot read key script " << options.keysPath << "\n";
      return false;
    }
    try {
      player_ = std::make_unique<headless::ScriptPlayer>(headless::parseScript(scriptFile));
    } catch (const headless::ScriptError& e) {
      std::cerr << "glimmerdome: " << options.keysPath << ": " << e.what() << "\n";
      return false;
    }
  }
  if (!options.recordPath.empty()) {
    recordPath_ = options.recordPath;
    recordFile_.open(recordPath_, std::ios::trunc);
    if (!recordFile_) {
      std::cerr << "glimmerdome: cannot write " << recordPath_ << ": " << std::strerror(errno) << "\n";
      return false;
    }
    recorder_ = std::make_unique<KeyRecorder>(recordFile_, recordHeader);
  }
  return true;
}

KeyboardOptions KeyFiles::keyboard(std::size_t queueLimit, bool live) {
  KeyboardOptions o;
  o.queueLimit = queueLimit;
  o.recorder = recorder_.get();
  o.player = player_.get();
  o.livePlayback = live;
  return o;
}

bool KeyFiles::finish() {
  if (!recorder_ || recorder_->finish()) return true;
  std::cerr << "glimmerdome: writing " << recordPath_ << " failed\n";
  return false;
}

void endBySignal(int sig) {
  if (sig == 0) return;
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

int runMachine(Machine& machine, const CommonOptions& options) {
  setUpDrives(options, machine.drives());
  Game game(machine.console());
  game.options.noFlash = options.noFlash;
  try {
    return runProgram(game);
  } catch (const HostClosed&) {
    return 0;  // the host closed before the session driver took over
  }
}

}  // namespace gd
