// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless_setup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <system_error>
#include <utility>

#include "console/key_script.h"

#ifdef GLIMMER_NODE_RUNNER
// The shipped instruction file, built into the program (cmake/embed_file.cmake).
extern const unsigned char kShippedInstructions[];
extern const std::size_t kShippedInstructionsSize;
#endif

namespace gd {
namespace {

namespace fs = std::filesystem;

std::string shown(const std::string& path) { return keyscript::shownText(path); }

std::string withReason(const std::string& what, int err) { return what + ": " + std::strerror(err); }

#ifdef GLIMMER_NODE_RUNNER
// The shipped instruction file, built into the program, written as `file`.
void seedBuiltInInstructions(const fs::path& file, std::error_code& ec) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(kShippedInstructions), static_cast<std::streamsize>(kShippedInstructionsSize));
  out.close();
  if (!out) ec = std::make_error_code(std::errc::io_error);
}
#endif

}  // namespace

ScreenFolder::ScreenFolder(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw SetupError(withReason("--screens " + shown(path), errno));
}

ScreenFolder::~ScreenFolder() { ::close(fd_); }

void ScreenFolder::write(const std::string& name, const std::string& text) {
  const std::string shownName = "screen " + shown(name) + " in " + shown(path_);
  // The reader lets no other name through; checked again as the last guard.
  if (!keyscript::isPlainFileName(name)) throw std::runtime_error(shownName + ": not a plain file name");
  const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) throw std::runtime_error(withReason("cannot write " + shownName, errno));
  int err = 0;
  for (std::size_t done = 0; err == 0 && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err != 0) {
    ::unlinkat(fd_, name.c_str(), 0);  // never left half written
    throw std::runtime_error(withReason("cannot write " + shownName, err));
  }
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  fd_ = ::open(path_.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
  created_ = fd_ >= 0;
  // An existing file (or a link to where one may be made) is opened as it
  // stands, without cutting it short yet.
  if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path_.c_str(), kFlags | O_CREAT, 0666);
  if (fd_ < 0) throw SetupError(withReason("cannot write " + shown(path_), errno));
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (created_ && !written_) ::unlink(path_.c_str());
}

void OutputFile::write(const std::string& bytes) {
  const auto fail = [this](int err) {
    throw std::runtime_error(withReason("cannot write " + shown(path_), err));
  };
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail(errno);
  // Devices and pipes (standard output named as a file) take the bytes as they come.
  if (S_ISREG(st.st_mode) && (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)) fail(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  written_ = true;
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) fail(errno);
}

std::unique_ptr<OutputFile> openOutput(const std::string& path) {
  if (path.empty()) return nullptr;
  return std::make_unique<OutputFile>(path);
}

TemporaryDrives::TemporaryDrives(CommonOptions& options) {
  if (options.drives.count('A') != 0 && options.drives.count('B') != 0) return;
  makeRoot();
  for (char letter : {'A', 'B'}) {
    if (options.drives.count(letter) == 0) options.drives[letter] = makeDrive(letter, {});
  }
}

TemporaryDrives::TemporaryDrives(const std::map<char, fs::path>& originals, CommonOptions& options) {
  options.drives.clear();
  if (originals.empty()) return;
  makeRoot();
  for (const auto& [letter, dir] : originals) options.drives[letter] = makeDrive(letter, dir);
}

void TemporaryDrives::makeRoot() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "glimmerdome-drives-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw SetupError(withReason("cannot make temporary drives in " + shown(base.string()), errno));
  }
  root_ = pattern;
}

fs::path TemporaryDrives::makeDrive(char letter, const fs::path& from) {
  const fs::path dir = root_ / std::string(1, letter);
  std::error_code ec;
  fs::create_directory(dir, ec);
  if (!ec && from.empty()) {
#ifdef GLIMMER_NODE_RUNNER
    seedBuiltInInstructions(dir / "INSTRUC.TXT", ec);
#else
    const fs::path instructions = shippedInstructions();
    if (!instructions.empty()) fs::copy_file(instructions, dir / "INSTRUC.TXT", ec);
#endif
  } else if (!ec) {
    // The files the game opens on a drive, and nothing else a directory of
    // the player's may hold. One that is missing or cannot be read is left
    // out, as if it were not there.
    for (const char* name : {"HISCORE.DAT", "INSTRUC.TXT"}) {
      std::error_code fileEc;
      if (fs::is_regular_file(from / name, fileEc)) fs::copy_file(from / name, dir / name, fileEc);
    }
  }
  if (ec) {
    const std::string reason = ec.message();
    fs::remove_all(root_, ec);
    root_.clear();
    throw SetupError("cannot make a temporary drive in " + shown(dir.string()) + ": " + reason);
  }
  return dir;
}

TemporaryDrives::~TemporaryDrives() {
  if (root_.empty()) return;
  std::error_code ec;
  fs::remove_all(root_, ec);
}

}  // namespace gd
