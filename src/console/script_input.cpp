// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/script_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace gd::keyscript {

namespace {

// A pipe's bytes as a stream. Each read first waits for input, so that a
// quiet writer ends the script when the run is to end.
class PipeBuffer final : public std::streambuf {
 public:
  PipeBuffer(int fd, std::function<bool(int)> waitForInput) : fd_(fd), waitForInput_(std::move(waitForInput)) {}
  // The pipe's descriptor belongs to this buffer and is closed with it, which is why copying is
  // deleted.
  ~PipeBuffer() override { ::close(fd_); }
  PipeBuffer(const PipeBuffer&) = delete;
  PipeBuffer& operator=(const PipeBuffer&) = delete;

 protected:
  // Each refill runs the wait first, reads at most 4096 bytes, and hands back the first one. It
  // ends the stream when the wait reports the run is ending, at the pipe's end, or on any read
  // error but EINTR, which waits again.
  int_type underflow() override {
    for (;;) {
      if (!waitForInput_(fd_)) return traits_type::eof();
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
  std::function<bool(int)> waitForInput_;
  char buffer_[4096];
};

std::string withReason(const std::string& what, int err) { return what + ": " + std::strerror(err); }

}  // namespace

ScriptInput::ScriptInput(const std::string& path, bool screenSteps, PipeWaits waits) : screenSteps_(screenSteps) {
  const std::string name = "key script " + shownText(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw ScriptFileError(withReason("cannot read " + name, errno));
  const bool regular = S_ISREG(st.st_mode);
  if (!regular && !S_ISFIFO(st.st_mode)) throw ScriptFileError(name + " is not a regular file or a pipe");
  const ScriptLimits limits;
  // Only a regular file's size is known ahead; a pipe's length is left to the reader's limits as
  // it plays.
  if (regular && static_cast<std::uint64_t>(st.st_size) > limits.maxBytes) {
    throw ScriptFileError(name + " is larger than " + std::to_string(limits.maxBytes) + " bytes");
  }
  if (!regular) {
    int fd = -1;
    do {
      // An interrupted open is tried again unless the run is ending; then the EINTR error is
      // thrown below.
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);  // waits for a writer
    } while (fd < 0 && errno == EINTR && !waits.ending());
    if (fd < 0) throw ScriptFileError(withReason("cannot read " + name, errno));
    pipe_ = std::make_unique<PipeBuffer>(fd, std::move(waits.waitForInput));
    // The stream starts with no buffer and borrows pipe_ here; pipe_ is declared before it, so it
    // outlives the stream.
    pipeStream_.rdbuf(pipe_.get());
    reader_ = std::make_unique<ScriptReader>(pipeStream_, limits);
    return;
  }
  file_.open(path, std::ios::binary);
  if (!file_) throw ScriptFileError(withReason("cannot read " + name, errno));
  // A first pass checks every line and keeps nothing.
  ScriptReader check(file_, limits);
  while (std::optional<Step> step = check.next()) {
    if (!screenSteps_ && !isKeyOrWait(*step)) throw screenStepRefused(*step);
  }
  // The first pass left end-of-file set, and seekg fails while that flag stands, so it is cleared
  // first.
  file_.clear();
  file_.seekg(0);
  if (!file_) throw ScriptFileError("cannot read " + name + " again from its start");
  reader_ = std::make_unique<ScriptReader>(file_, limits);
}

std::optional<Step> ScriptInput::next() {
  std::optional<Step> step = reader_->next();
  // A pipe had no first pass, so its screen steps are refused only here; for a file this repeats
  // the earlier check.
  if (step && !screenSteps_ && !isKeyOrWait(*step)) throw screenStepRefused(*step);
  return step;
}

}  // namespace gd::keyscript
