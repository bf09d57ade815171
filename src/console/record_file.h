// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-length record files reached through a drive letter (Drives), with a
// whole-file rewrite that never leaves the file torn.
#pragma once
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "console/drives.h"

namespace gd {

class RecordFile {
 public:
  struct Field {
    int offset = 0;
    int width = 0;
  };

  explicit RecordFile(Drives& drives);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  void open(std::string_view name, int recordLength);
  Field addField(int width);
  void readRecord(int16_t n);
  void writeRecord(int16_t n);
  void setField(Field field, std::string_view bytes);
  std::string fieldBytes(Field field) const;
  void close();
  bool isOpen() const { return fd_ >= 0; }
  bool replacing() const { return replaceFd_ >= 0; }

  // Rewriting a whole file so that it is never left torn: after beginReplace,
  // writeRecord goes to a new file in the same directory (for a symbolic
  // link, in its target's directory); commitReplace copies in the bytes of
  // the current file that were not rewritten, flushes the new file and
  // renames it over the file. A failure or a kill before the rename leaves
  // the old file whole; its temporary is removed when the file is next opened.
  void beginReplace();
  void commitReplace();

  // A read, change and rewrite that no other program's rewrite interleaves:
  // waits for an exclusive lock (flock) on the file as it now stands under
  // its name, opening it again first where another program's rewrite has
  // replaced it since, so what is read next is the current file. Every
  // rewrite of it takes the lock too (the new file is renamed in locked), so
  // the lock holds across commitReplace; unlock() or close() releases it.
  void lockExclusive();
  void unlock();

 private:
  void checkOpen(const char* operation) const;
  void checkWritable() const;
  int64_t recordOffset(int16_t n, const char* operation) const;
  void keepUnreplacedBytes();
  void abandonReplace();

  Drives& drives_;
  std::filesystem::path path_;
  std::string buffer_;
  int recordLength_ = 0;
  int fieldsEnd_ = 0;
  int fd_ = -1;
  int replaceFd_ = -1;
  std::filesystem::path replacePath_;
  std::set<int16_t> replacedRecords_;  // written since beginReplace
};

// The message a failed file operation ends the program with, by errno.
std::string diskErrorMessage(int err);

}  // namespace gd
