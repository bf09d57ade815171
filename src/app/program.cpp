// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

#include "app/headless_setup.h"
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

}  // namespace

// Where the shipped instruction file is: installed beside the program's share
// directory (bin/ and share/glimmerdome, or the games layout games/ and
// share/games/glimmerdome), or in the build tree next to the program.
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

namespace {

// Puts the shipped instruction file into a default drive that lacks it or
// holds it empty (as a run that could not find the shipped file leaves it).
// Anything else there, a symbolic link above all, is left as it is. The copy
// is made beside it and renamed into place, so it is never seen half written.
void seedInstructions(const fs::path& shipped, const fs::path& dir) {
  const fs::path target = dir / "INSTRUC.TXT";
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(target, ec);
  const bool missing = status.type() == fs::file_type::not_found;
  const bool empty = status.type() == fs::file_type::regular && fs::file_size(target, ec) == 0 && !ec;
  if (!missing && !empty) return;
  std::ifstream in(shipped, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.eof() && in.fail()) return;
  std::string temp = (dir / ".INSTRUC.TXT.XXXXXX").string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  bool written = ::fchmod(fd, 0644) == 0;
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temp.c_str(), target.c_str()) != 0) ::unlink(temp.c_str());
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
    if (!fs::exists(dir, ec)) fs::create_directories(dir, ec);
    if (!ec && !instructions.empty()) seedInstructions(instructions, dir);
    drives.map(letter, dir);
  }
}

KeyFiles::KeyFiles() = default;
KeyFiles::~KeyFiles() = default;

bool KeyFiles::open(const CommonOptions& options, const std::string& recordHeader) {
  if (!options.keysPath.empty()) {
    try {
      script_ = std::make_unique<ScriptInput>(options.keysPath);
    } catch (const SetupError& e) {
      std::cerr << "glimmerdome: " << e.what() << "\n";
      return false;
    } catch (const headless::ScriptError& e) {
      std::cerr << "glimmerdome: " << headless::shownText(options.keysPath) << ": " << e.what() << "\n";
      return false;
    }
    player_ = std::make_unique<headless::ScriptPlayer>([script = script_.get()] { return script->next(); });
  }
  if (!options.recordPath.empty()) {
    recordPath_ = options.recordPath;
    recordFile_.open(recordPath_, std::ios::trunc);
    if (!recordFile_) {
      std::cerr << "glimmerdome: cannot write " << headless::shownText(recordPath_) << ": " << std::strerror(errno)
                << "\n";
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

bool KeyFiles::flushRecording() { return recorder_ && recorder_->finish(); }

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
  } catch (const headless::ScriptError& e) {
    // A bad line of a script read as it plays (a pipe): the run ends there,
    // in every front end alike.
    machine.drives().closeAll();
    std::cerr << "glimmerdome: " << headless::shownText(options.keysPath) << ": " << e.what() << "\n";
    return kScriptFailed;
  }
}

}  // namespace gd
