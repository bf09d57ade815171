// SPDX-License-Identifier: GPL-3.0-or-later
// Drive letters for record files. A letter maps to a host directory; a file
// name is always that directory plus the fixed base name the game asks for,
// so nothing typed by a player reaches a path.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

namespace gd {

class RecordFile;

// The drive letters and the record files open on them for this run.
class Drives {
 public:
  Drives() = default;
  ~Drives();
  Drives(const Drives&) = delete;
  Drives& operator=(const Drives&) = delete;

  void map(char letter, std::filesystem::path dir);
  // "A:HISCORE.DAT" -> <dir of A>/HISCORE.DAT. A name without a valid letter
  // and colon, or a base name with a path separator, gives "Bad file name";
  // an unmapped letter "Disk not Ready".
  std::filesystem::path resolve(std::string_view name) const;

  // Closes every open record file (before each new start and at exit).
  void closeAll();

 private:
  friend class RecordFile;
  std::map<char, std::filesystem::path> dirs_;
  std::set<RecordFile*> open_;
};

}  // namespace gd
