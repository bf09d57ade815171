#include "console/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "console/call_text.h"
#include "console/errors.h"

namespace gd {

namespace {

constexpr int64_t kFileLimit = 8388608;  // (n - 1) * L must stay below 2^23

[[noreturn]] void fileError(int err) { throw FatalError{diskErrorMessage(err)}; }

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

// ---- Drives ----

Drives::~Drives() { closeAll(); }

void Drives::map(char letter, std::filesystem::path dir) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  dirs_[letter] = std::move(dir);
}

bool Drives::mapped(char letter) const {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return dirs_.count(letter) != 0;
}

std::filesystem::path Drives::resolve(std::string_view name) const {
  if (name.size() < 3 || name[1] != ':') throw FatalError{"Bad file name"};
  char letter = name[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') throw FatalError{"Bad file name"};
  const std::string_view base = name.substr(2);
  // Only a plain name inside the drive's directory: nothing that climbs out.
  if (base.find('/') != std::string_view::npos || base.find('\0') != std::string_view::npos ||
      base.find("..") != std::string_view::npos || base == ".") {
    throw FatalError{"Bad file name"};
  }
  const auto it = dirs_.find(letter);
  if (it == dirs_.end()) throw FatalError{"Disk not Ready"};
  return it->second / std::string(base);
}

void Drives::closeAll() {
  const std::set<RecordFile*> files = open_;
  for (RecordFile* f : files) f->close();
}

// ---- RecordFile ----

RecordFile::RecordFile(Drives& drives) : drives_(drives) {}

RecordFile::~RecordFile() { close(); }

void RecordFile::open(std::string_view name, int recordLength) {
  if (recordLength < 1 || recordLength > 32767) {
    illegalFunctionCall(callText("open", {recordLength}));
  }
  close();
  const std::filesystem::path path = drives_.resolve(name);
  // O_NONBLOCK only matters if something other than a file stands there (a
  // pipe must not hang the open); regular files ignore it.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A write-protected file can still be read; writing it fails later.
    const int err = errno;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fileError(err);
  }
  if (fd < 0) fileError(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A pipe or device in the file's place would block or misbehave on
    // reads; like a directory there, it is not a disk file.
    ::close(fd);
    fileError(EISDIR);
  }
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
  const int fd = replaceFd_ >= 0 ? replaceFd_ : fd_;
  const std::size_t got = readAll(fd, buffer_.data(), buffer_.size(), offset);
  // Past the end of the file a record reads as zero bytes.
  std::memset(buffer_.data() + got, 0, buffer_.size() - got);
}

void RecordFile::writeRecord(int16_t n) {
  const int64_t offset = recordOffset(n, "writeRecord");
  if (replaceFd_ < 0) {
    writeAll(fd_, buffer_.data(), buffer_.size(), offset);
    return;
  }
  try {
    writeAll(replaceFd_, buffer_.data(), buffer_.size(), offset);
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
}

void RecordFile::beginReplace() {
  checkOpen("beginReplace");
  abandonReplace();
  std::string hidden = ".";
  hidden += path_.filename().string();
  hidden += ".XXXXXX";
  std::string tmpl = (path_.parent_path() / hidden).string();
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) fileError(errno);
  replaceFd_ = fd;
  replacePath_ = tmpl;
  try {
    // Start from the current contents, so records not rewritten survive.
    std::vector<char> block(65536);
    int64_t offset = 0;
    for (;;) {
      const std::size_t got = readAll(fd_, block.data(), block.size(), offset);
      if (got == 0) break;
      writeAll(replaceFd_, block.data(), got, offset);
      offset += static_cast<int64_t>(got);
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0) (void)::fchmod(replaceFd_, st.st_mode & 07777);
  } catch (...) {
    abandonReplace();
    throw;
  }
}

void RecordFile::commitReplace() {
  checkOpen("commitReplace");
  if (replaceFd_ < 0) illegalFunctionCall("commitReplace without beginReplace");
  if (::fsync(replaceFd_) != 0) {
    const int err = errno;
    abandonReplace();
    fileError(err);
  }
  if (::rename(replacePath_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    abandonReplace();
    fileError(err);
  }
  // The new file is now the file; keep working through it.
  ::close(fd_);
  fd_ = replaceFd_;
  replaceFd_ = -1;
  replacePath_.clear();
  // Make the rename itself durable.
  const int dir = ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

// ---- Stored forms ----

namespace {

std::string tooFew(const char* operation, std::size_t size) {
  std::string where(operation);
  where += " of ";
  where += std::to_string(size);
  where += " bytes";
  return where;
}

std::string storedReal(bool negative, uint32_t exponent, uint32_t mantissa) {
  return std::string{static_cast<char>(mantissa & 0xFF), static_cast<char>((mantissa >> 8) & 0xFF),
                     static_cast<char>(((mantissa >> 16) & 0x7F) | (negative ? 0x80 : 0)),
                     static_cast<char>(exponent)};
}

}  // namespace

std::string packSingle(float value) {
  // The same 23-bit fraction as the host's single; the exponent byte is the
  // IEEE biased exponent plus 2.
  const auto bits = std::bit_cast<uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const uint32_t biased = (bits >> 23) & 0xFF;
  const uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 255 && fraction != 0) return std::string(4, '\0');  // NaN: nothing to keep
  if (biased >= 254) {
    // 2^127 and above (and infinity) have no stored form: keep the largest
    // one, about 1.7E+38, with the sign.
    return storedReal(negative, 255, 0x7FFFFF);
  }
  if (biased >= 1) return storedReal(negative, biased + 2, fraction);
  if (fraction == 0) return std::string(4, '\0');
  // A subnormal single: the stored form reaches down to 2^-128 with a full
  // mantissa; smaller magnitudes are stored as zero.
  const int top = std::bit_width(fraction) - 1;  // value = 2^(top - 149) * (1 + rest)
  if (top < 21) return std::string(4, '\0');
  const uint32_t mantissa = (fraction - (1u << top)) << (23 - top);
  return storedReal(negative, static_cast<uint32_t>(top - 20), mantissa);
}

float unpackSingle(std::string_view bytes) {
  if (bytes.size() < 4) illegalFunctionCall(tooFew("unpackSingle", bytes.size()));
  const auto b = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
  const uint32_t e = b(3);
  if (e == 0) return 0.0f;
  const uint32_t m = b(0) | (b(1) << 8) | ((b(2) & 0x7F) << 16);
  const uint32_t sign = b(2) & 0x80 ? 0x80000000u : 0;
  // The largest stored exponent is the host's 253, so no bytes give an
  // infinity or a NaN.
  if (e >= 3) return std::bit_cast<float>(sign | ((e - 2) << 23) | m);
  // Exponents 1 and 2 lie below the normal singles: the nearest subnormal.
  const auto v = static_cast<float>(std::ldexp(1.0 + m / 8388608.0, static_cast<int>(e) - 129));
  return sign != 0 ? -v : v;
}

int16_t unpackInt16(std::string_view bytes) {
  if (bytes.size() < 2) illegalFunctionCall(tooFew("unpackInt16", bytes.size()));
  const auto lo = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]));
  const auto hi = static_cast<uint16_t>(static_cast<uint8_t>(bytes[1]));
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

}  // namespace gd
