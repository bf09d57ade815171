// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless_setup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "frontends/headless/headless_host.h"

namespace gd {
namespace {

namespace fs = std::filesystem;

std::string shown(const std::string& path) { return headless::shownText(path); }

std::string withReason(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// A key script's pipe: where the file streams would go on waiting for a
// quiet writer after a signal, this ends the script when the signal ends the
// run.
class PipeBuffer final : public std::streambuf {
 public:
  explicit PipeBuffer(int fd) : fd_(fd) {}
  ~PipeBuffer() override { ::close(fd_); }
  PipeBuffer(const PipeBuffer&) = delete;
  PipeBuffer& operator=(const PipeBuffer&) = delete;

 protected:
  int_type underflow() override {
    for (;;) {
      if (!headless::HeadlessHost::waitForInput(fd_)) return traits_type::eof();
      const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
      if (n > 0) {
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(buffer_[0]);
      }
      if (n == 0 || errno != EINTR) return traits_type::eof();
    }
  }

 private:
  int fd_;
  char buffer_[4096];
};

}  // namespace

ScriptInput::ScriptInput(const std::string& path) {
  const std::string name = "key script " + shown(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw SetupError(withReason("cannot read " + name, errno));
  const bool regular = S_ISREG(st.st_mode);
  if (!regular && !S_ISFIFO(st.st_mode)) throw SetupError(name + " is not a regular file or a pipe");
  const headless::ScriptLimits limits;
  if (regular && static_cast<std::uint64_t>(st.st_size) > limits.maxBytes) {
    throw SetupError(name + " is larger than " + std::to_string(limits.maxBytes) + " bytes");
  }
  if (!regular) {
    int fd = -1;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);  // waits for a writer
    } while (fd < 0 && errno == EINTR && headless::HeadlessHost::endSignal() == 0);
    if (fd < 0) throw SetupError(withReason("cannot read " + name, errno));
    pipe_ = std::make_unique<PipeBuffer>(fd);
    pipeStream_.rdbuf(pipe_.get());
    reader_ = std::make_unique<headless::ScriptReader>(pipeStream_, limits);
    return;
  }
  file_.open(path, std::ios::binary);
  if (!file_) throw SetupError(withReason("cannot read " + name, errno));
  // A first pass checks every line and keeps nothing.
  headless::ScriptReader check(file_, limits);
  while (check.next()) {
  }
  file_.clear();
  file_.seekg(0);
  if (!file_) throw SetupError("cannot read " + name + " again from its start");
  reader_ = std::make_unique<headless::ScriptReader>(file_, limits);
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
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "glimmerdome-drives-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw SetupError(withReason("cannot make temporary drives in " + shown(base.string()), errno));
  }
  root_ = pattern;
  const fs::path instructions = shippedInstructions();
  for (char letter : {'A', 'B'}) {
    if (options.drives.count(letter) != 0) continue;
    const fs::path dir = root_ / std::string(1, letter);
    fs::create_directory(dir, ec);
    if (!ec && !instructions.empty()) fs::copy_file(instructions, dir / "INSTRUC.TXT", ec);
    if (ec) {
      const std::string reason = ec.message();
      fs::remove_all(root_, ec);
      throw SetupError("cannot make a temporary drive in " + shown(root_.string()) + ": " + reason);
    }
    options.drives[letter] = dir;
  }
}

TemporaryDrives::~TemporaryDrives() {
  if (root_.empty()) return;
  std::error_code ec;
  fs::remove_all(root_, ec);
}

}  // namespace gd
