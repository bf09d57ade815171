// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/call_text.h"
#include "console/errors.h"

namespace gd {

namespace {

constexpr int64_t kFileLimit = 8388608;  // (n - 1) * L must stay below 2^23

[[noreturn]] void fileError(int err) { throw FatalError{diskErrorMessage(err)}; }

// A system call again as long as a signal interrupts it.
template <class Call>
auto retried(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

void writeAll(int fd, const char* data, std::size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      fileError(errno);
    }
    if (n == 0) fileError(ENOSPC);
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
}

// Reads up to size bytes; returns how many the file held there.
std::size_t readAll(int fd, char* data, std::size_t size, int64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, data + got, size - got, offset + static_cast<int64_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      fileError(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Copies bytes [from, to) of one file to the same place in another, in the
// kernel where it can (sharing the blocks on file systems that allow it).
void copyBytes(int in, int out, int64_t from, int64_t to) {
  off_t inPos = from;
  off_t outPos = from;
#ifndef __EMSCRIPTEN__  // its C library declares copy_file_range but has none
  while (inPos < to) {
    const ssize_t n = ::copy_file_range(in, &inPos, out, &outPos, static_cast<std::size_t>(to - inPos), 0);
    if (n > 0) continue;
    if (n == 0) return;  // the file ended early: the rest reads as zeros anyway
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) fileError(errno);
    break;  // no kernel copy here: through a buffer
  }
#endif
  std::vector<char> block(65536);
  while (inPos < to) {
    const auto want = static_cast<std::size_t>(std::min<int64_t>(to - inPos, static_cast<int64_t>(block.size())));
    const std::size_t got = readAll(in, block.data(), want, inPos);
    if (got == 0) return;
    writeAll(out, block.data(), got, outPos);
    inPos += static_cast<off_t>(got);
    outPos += static_cast<off_t>(got);
  }
}

// Copies the data of bytes [from, to) of one file to the same place in
// another, skipping holes, so a sparse file stays sparse and costs only its
// data.
void copyData(int in, int out, int64_t from, int64_t to) {
#if !defined(SEEK_DATA) || !defined(SEEK_HOLE)
  copyBytes(in, out, from, to);  // no way to ask for holes here: copy all
#else
  int64_t pos = from;
  while (pos < to) {
    const off_t data = ::lseek(in, pos, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) return;  // only a hole from here on
      copyBytes(in, out, pos, to);  // holes cannot be found here: copy all
      return;
    }
    if (data >= to) return;
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0 || hole > to) hole = to;
    copyBytes(in, out, data, hole);
    pos = hole;
  }
#endif
}

// Opens a disk file for reading and writing, or for reading only where
// writing is refused; never through a symbolic link (ELOOP then).
int openDiskFile(const std::filesystem::path& path, bool create) {
  // O_NONBLOCK only matters if something other than a file stands there (a
  // pipe must not hang the open); regular files ignore it.
  const int flags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  int fd = retried([&] { return ::open(path.c_str(), flags | O_RDWR | (create ? O_CREAT : 0), 0644); });
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A write-protected file can still be read; writing it fails later.
    const int err = errno;
    fd = retried([&] { return ::open(path.c_str(), flags | O_RDONLY); });
    if (fd < 0) errno = err;
  }
  return fd;
}

// The names a rewrite's temporaries get: "." + base name + "." + the six
// letters and digits mkostemp chooses.
bool isTemporaryOf(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Removes the temporaries of earlier rewrites of `path` that were killed
// before their rename. A rewrite under way holds a lock on its temporary, so
// one that can be locked belongs to no running program.
void removeStaleTemporaries(const std::filesystem::path& path) {
  std::string prefix = ".";
  prefix += path.filename().string();
  prefix += '.';
  DIR* dir = ::opendir(path.parent_path().c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (isTemporaryOf(e->d_name, prefix)) names.emplace_back(e->d_name);
  }
  const int dfd = ::dirfd(dir);
  for (const std::string& name : names) {
    const int fd = retried([&] { return ::openat(dfd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); });
    if (fd < 0) continue;
    struct stat held {}, now {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dfd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino) {
      (void)::unlinkat(dfd, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

std::string diskErrorMessage(int err) {
  switch (err) {
    case ENOENT:  // the drive's directory is missing
    case ENOTDIR:
      return "Disk not Ready";
    case EACCES:
    case EPERM:
    case EROFS:
    case EBADF:  // writing to a file opened read-only
      return "Disk Write Protect";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // the file size limit: no room for this write either
      return "Disk full";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    case ENAMETOOLONG:
      return "Bad file name";
    default:
      return "Disk Media Error";
  }
}

RecordFile::RecordFile(Drives& drives) : drives_(drives) {}

RecordFile::~RecordFile() { close(); }

void RecordFile::open(std::string_view name, int recordLength) {
  if (recordLength < 1 || recordLength > 32767) {
    illegalFunctionCall(callText("open", {recordLength}));
  }
  close();
  std::filesystem::path path = drives_.resolve(name);
  int fd = openDiskFile(path, true);
  if (fd < 0 && errno == ELOOP) {
    // A symbolic link: work on its target, so that a rewrite replaces the
    // target and the link goes on sharing it. A link to nothing is a file
    // that does not exist and cannot be created: nothing is made through it.
    char* target = ::realpath(path.c_str(), nullptr);
    if (target == nullptr) {
      if (errno == ENOENT) throw FatalError{"Too many files"};
      fileError(errno);
    }
    path = target;
    std::free(target);
    fd = openDiskFile(path, false);
  }
  if (fd < 0) fileError(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A pipe or device in the file's place would block or misbehave on
    // reads; like a directory there, it is not a disk file.
    ::close(fd);
    fileError(EISDIR);
  }
  removeStaleTemporaries(path);
  fd_ = fd;
  path_ = path;
  recordLength_ = recordLength;
  buffer_.assign(static_cast<std::size_t>(recordLength), '\0');
  fieldsEnd_ = 0;
  drives_.open_.insert(this);
}

void RecordFile::checkOpen(const char* operation) const {
  if (fd_ >= 0) return;
  std::string where(operation);
  where += " on a closed file";
  illegalFunctionCall(where);
}

// A file opened for reading only, or one whose mode allows no writing at all
// (which the system would let an administrator write anyway), is
// write-protected.
void RecordFile::checkWritable() const {
  struct stat st {};
  if ((::fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDONLY) fileError(EBADF);
  if (::fstat(fd_, &st) != 0) fileError(errno);
  if ((st.st_mode & 0222) == 0) fileError(EACCES);
}

RecordFile::Field RecordFile::addField(int width) {
  checkOpen("addField");
  if (width < 0) illegalFunctionCall(callText("addField", {width}));
  if (width > recordLength_ - fieldsEnd_) throw FatalError{"FIELD overflow"};
  const Field f{fieldsEnd_, width};
  fieldsEnd_ += width;
  return f;
}

int64_t RecordFile::recordOffset(int16_t n, const char* operation) const {
  checkOpen(operation);
  if (n == 0) throw FatalError{"Bad record number"};
  const int64_t offset = (static_cast<int64_t>(n) - 1) * recordLength_;
  if (n < 0 || offset >= kFileLimit) illegalFunctionCall(callText(operation, {n}));
  return offset;
}

void RecordFile::readRecord(int16_t n) {
  const int64_t offset = recordOffset(n, "readRecord");
  const int fd = replacedRecords_.count(n) != 0 ? replaceFd_ : fd_;
  const std::size_t got = readAll(fd, buffer_.data(), buffer_.size(), offset);
  // Past the end of the file a record reads as zero bytes.
  std::memset(buffer_.data() + got, 0, buffer_.size() - got);
}

void RecordFile::writeRecord(int16_t n) {
  const int64_t offset = recordOffset(n, "writeRecord");
  if (replaceFd_ < 0) {
    checkWritable();
    writeAll(fd_, buffer_.data(), buffer_.size(), offset);
    return;
  }
  try {
    writeAll(replaceFd_, buffer_.data(), buffer_.size(), offset);
    replacedRecords_.insert(n);
  } catch (...) {
    abandonReplace();
    throw;
  }
}

void RecordFile::setField(Field field, std::string_view bytes) {
  checkOpen("setField");
  if (field.offset < 0 || field.width < 0 || field.offset + field.width > recordLength_) {
    illegalFunctionCall("setField");
  }
  const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(field.width));
  std::memcpy(buffer_.data() + field.offset, bytes.data(), n);
  std::memset(buffer_.data() + field.offset + n, ' ', static_cast<std::size_t>(field.width) - n);
}

std::string RecordFile::fieldBytes(Field field) const {
  checkOpen("fieldBytes");
  if (field.offset < 0 || field.width < 0 || field.offset + field.width > recordLength_) {
    illegalFunctionCall("fieldBytes");
  }
  return buffer_.substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width));
}

void RecordFile::close() {
  if (fd_ < 0) return;
  abandonReplace();
  ::close(fd_);
  fd_ = -1;
  drives_.open_.erase(this);
}

void RecordFile::abandonReplace() {
  if (replaceFd_ < 0) return;
  ::close(replaceFd_);
  ::unlink(replacePath_.c_str());
  replaceFd_ = -1;
  replacePath_.clear();
  replacedRecords_.clear();
}

void RecordFile::beginReplace() {
  checkOpen("beginReplace");
  abandonReplace();
  checkWritable();
  std::string hidden = ".";
  hidden += path_.filename().string();
  hidden += ".XXXXXX";
  const std::string pattern = (path_.parent_path() / hidden).string();
  // The temporary is locked while in use, so that another run's clean-up of
  // stale temporaries leaves it alone. A clean-up that took it between its
  // creation and the lock has removed it: make another.
  for (int attempt = 0; replaceFd_ < 0; ++attempt) {
    std::string name = pattern;
    const int fd = retried([&] { return ::mkostemp(name.data(), O_CLOEXEC); });
    if (fd < 0) fileError(errno);
    struct stat made {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &made) == 0 && ::stat(name.c_str(), &named) == 0 &&
        made.st_dev == named.st_dev && made.st_ino == named.st_ino) {
      replaceFd_ = fd;
      replacePath_ = name;
    } else {
      ::close(fd);
      if (attempt == 3) fileError(EIO);
    }
  }
  struct stat st {};
  if (::fstat(fd_, &st) == 0) (void)::fchmod(replaceFd_, st.st_mode & 07777);
}

// The new file gets the bytes of the current one that no record written
// since beginReplace covers. Only those are copied, and holes stay holes.
void RecordFile::keepUnreplacedBytes() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fileError(errno);
  const int64_t oldSize = st.st_size;
  int64_t kept = 0;  // bytes before this are written or copied
  int64_t end = oldSize;
  for (int16_t n : replacedRecords_) {
    const int64_t start = (static_cast<int64_t>(n) - 1) * recordLength_;
    copyData(fd_, replaceFd_, kept, std::min(start, oldSize));
    kept = start + recordLength_;
    end = std::max(end, kept);
  }
  copyData(fd_, replaceFd_, kept, oldSize);
  if (retried([&] { return ::ftruncate(replaceFd_, end); }) != 0) fileError(errno);
}

void RecordFile::commitReplace() {
  checkOpen("commitReplace");
  if (replaceFd_ < 0) illegalFunctionCall("commitReplace without beginReplace");
  try {
    keepUnreplacedBytes();
  } catch (...) {
    abandonReplace();
    throw;
  }
  if (retried([&] { return ::fsync(replaceFd_); }) != 0) {
    const int err = errno;
    abandonReplace();
    fileError(err);
  }
  if (retried([&] { return ::rename(replacePath_.c_str(), path_.c_str()); }) != 0) {
    const int err = errno;
    abandonReplace();
    fileError(err);
  }
  // The new file is now the file; keep working through it.
  ::close(fd_);
  fd_ = replaceFd_;
  replaceFd_ = -1;
  replacePath_.clear();
  replacedRecords_.clear();
  // Make the rename itself durable.
  const int dir = retried([&] { return ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (dir >= 0) {
    (void)retried([&] { return ::fsync(dir); });
    ::close(dir);
  }
}

void RecordFile::lockExclusive() {
  checkOpen("lockExclusive");
  for (;;) {
    if (retried([&] { return ::flock(fd_, LOCK_EX); }) != 0) fileError(errno);
    struct stat held {}, named {};
    if (::fstat(fd_, &held) != 0) fileError(errno);
    if (::stat(path_.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) return;
    // Renamed over while waiting: the lock is on a file no longer named.
    const int fd = openDiskFile(path_, false);
    if (fd < 0) fileError(errno);
    ::close(fd_);
    fd_ = fd;
  }
}

void RecordFile::unlock() {
  if (fd_ >= 0) (void)::flock(fd_, LOCK_UN);
}

}  // namespace gd
