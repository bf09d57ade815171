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
#include <optional>
#include <string>
#include <system_error>

#include "app/headless_setup.h"
#include "console/cp437.h"
#include "console/errors.h"
#include "console/pacing.h"
#include "frontends/headless/headless_host.h"
#include "game/game_state.h"
#include "scores/best_ten.h"
#include "session/session.h"
#include "session/watched_run.h"

namespace gd {
namespace {

namespace fs = std::filesystem;

fs::path userDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share";
  return {};
}

}  // namespace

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

std::map<char, fs::path> playerDrives(const CommonOptions& options, bool setUp) {
  // Given directories are used as they stand.
  if (!options.drives.empty()) return options.drives;
  std::map<char, fs::path> dirs;
  fs::path base = userDataDir();
  if (base.empty()) return dirs;  // no home: both letters stay unmapped ("Disk not Ready")
  fs::path instructions = shippedInstructions();
  for (char letter : {'A', 'B'}) {
    fs::path dir = base / "glimmerdome" / std::string(1, letter);
    std::error_code ec;
    if (setUp && !fs::exists(dir, ec)) fs::create_directories(dir, ec);
    if (setUp && !ec && !instructions.empty()) seedInstructions(instructions, dir);
    dirs[letter] = dir;
  }
  return dirs;
}

void setUpDrives(const CommonOptions& options, Drives& drives) {
  for (const auto& [letter, dir] : playerDrives(options, true)) drives.map(letter, dir);
}

int printBestTen(const CommonOptions& options, std::ostream& out) {
  const std::map<char, fs::path> dirs = playerDrives(options, false);
  headless::HeadlessHost host;
  Machine machine(host, MachineOptions{});
  int found = 0;
  bool failed = false;
  for (const auto& [letter, dir] : dirs) {
    const fs::path file = dir / "HISCORE.DAT";
    const std::string shownFile = keyscript::shownText(file.string());
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) continue;
    // The game opens a missing table by making it: only one that is there is read.
    if (status.type() != fs::file_type::regular) {
      std::cerr << "glimmerdome: cannot read " << shownFile << ": not a regular file\n";
      failed = true;
      continue;
    }
    machine.drives().map(letter, dir);
    BestTen table(machine.console());
    try {
      loadBestTen(table, std::string(1, letter));
    } catch (const std::exception& e) {
      std::cerr << "glimmerdome: cannot read " << shownFile << ": " << keyscript::shownText(e.what()) << "\n";
      failed = true;
      continue;
    }
    machine.drives().closeAll();
    out << (found++ > 0 ? "\n" : "") << "Best ten on drive " << letter << " (" << shownFile << "):\n";
    for (int k = 1; k <= BestTen::kPlaces; ++k) {
      // The name's bytes as the screen shows them: glyphs, never control bytes.
      std::string name;
      for (char c : table.names[k]) name += cp437::toUtf8(static_cast<uint8_t>(c));
      while (!name.empty() && name.back() == ' ') name.pop_back();
      std::string place = std::to_string(k);
      out << std::string(3 - place.size(), ' ') << place << "  " << scoreText(table, k) << "  " << name << "\n";
    }
  }
  out << std::flush;
  if (found == 0 && !failed) {
    std::cerr << "glimmerdome: no best ten yet (no HISCORE.DAT on drive A or B";
    if (!dirs.empty()) std::cerr << ": " << keyscript::shownText(dirs.begin()->second.parent_path().string());
    std::cerr << ")\n";
    return 1;
  }
  return failed ? 1 : 0;
}

KeyFiles::KeyFiles() = default;
KeyFiles::~KeyFiles() = default;

namespace {

// The recording would be written over the script being played: the same
// file, by its name or through a link (the same device and inode).
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

bool KeyFiles::open(const CommonOptions& options, const std::string& recordHeader, headless::ScreenSink screens) {
  passesPerSecond_ = options.speed > 0 ? options.speed : pacing::kDefaultSpeed;
  if (!options.keysPath.empty() && !options.recordPath.empty() && sameFile(options.keysPath, options.recordPath)) {
    std::cerr << "glimmerdome: --record " << keyscript::shownText(options.recordPath)
              << " is the key script being played (--keys " << keyscript::shownText(options.keysPath)
              << "): record to another file\n";
    return false;
  }
  if (options.keyStream != nullptr) {
    stream_ = options.keyStream;
  } else if (!options.keysPath.empty()) {
    try {
      script_ = std::make_unique<keyscript::ScriptInput>(
          options.keysPath, static_cast<bool>(screens),
          keyscript::PipeWaits{headless::HeadlessHost::waitForInput, [] { return headless::HeadlessHost::endSignal() != 0; }});
    } catch (const keyscript::ScriptFileError& e) {
      std::cerr << "glimmerdome: " << e.what() << "\n";
      return false;
    } catch (const keyscript::ScriptError& e) {
      std::cerr << "glimmerdome: " << keyscript::shownText(options.keysPath) << ": " << e.what() << "\n";
      return false;
    }
    player_ = std::make_unique<headless::ScriptPlayer>([script = script_.get()] { return script->next(); },
                                                       std::move(screens));
  }
  if (!options.recordPath.empty()) {
    recordPath_ = options.recordPath;
    recordFile_.open(recordPath_, std::ios::trunc);
    if (!recordFile_) {
      std::cerr << "glimmerdome: cannot write " << keyscript::shownText(recordPath_) << ": " << std::strerror(errno)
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
  o.player = stream_ != nullptr ? stream_ : player_.get();
  o.livePlayback = live;
  if (live && script_ && !recorder_) {
    timeline_ = std::make_unique<Timeline>([script = script_.get()] { return script->next(); }, passesPerSecond_);
    return timeline_->keyboardOptions(queueLimit);
  }
  return o;
}

std::unique_ptr<SoundClock> KeyFiles::soundClock(std::unique_ptr<SoundClock> device) {
  if (!timeline_) return device;
  auto clock = std::make_unique<WatchSoundClock>(std::move(device));
  timeline_->setSoundClock(clock.get());
  return clock;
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

int runMachine(Machine& machine, const CommonOptions& options, Timeline* timeline) {
  // A recording played at the pace of play, and the player who takes over
  // from it, play on scratch copies of the drives for the whole run: what the
  // recording did is kept apart from the player's own best ten. The copies
  // go when the run ends, however it ends.
  std::optional<TemporaryDrives> scratch;
  const auto mapDrives = [&] {
    if (machine.keyboard().playingLive()) {
      CommonOptions copies = options;
      scratch.reset();
      scratch.emplace(playerDrives(options, true), copies);
      setUpDrives(copies, machine.drives());
    } else {
      setUpDrives(options, machine.drives());
    }
  };
  GameOptions gameOptions;
  gameOptions.noFlash = options.noFlash;
  try {
    return runWatched(machine, timeline, gameOptions, mapDrives);
  } catch (const HostClosed&) {
    return 0;  // the host closed before the session driver took over
  } catch (const keyscript::ScriptError& e) {
    // A bad line of a script read as it plays (a pipe): the run ends there,
    // in every front end alike.
    machine.drives().closeAll();
    std::cerr << "glimmerdome: " << keyscript::shownText(options.keysPath) << ": " << e.what() << "\n";
    return kScriptFailed;
  }
}

}  // namespace gd
