// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/drives.h"

#include "console/errors.h"
#include "console/record_file.h"

namespace gd {

// Closes any record file still open when the drives go away, through closeAll.
Drives::~Drives() { closeAll(); }

void Drives::map(char letter, std::filesystem::path dir) {
  // Lower-case letters are stored upper-case, so "a" and "A" name one drive, matching the folding
  // in resolve; mapping a letter again replaces its directory.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  dirs_[letter] = std::move(dir);
}

std::filesystem::path Drives::resolve(std::string_view name) const {
  // A letter, a colon and at least one byte of base name are needed: "A:" alone, with a size of 2,
  // is refused.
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
  // The loop walks a copy of open_, so it stays valid even if closing a file changes the set.
  const std::set<RecordFile*> files = open_;
  for (RecordFile* f : files) f->close();
}

}  // namespace gd
