// SPDX-License-Identifier: GPL-3.0-or-later
// What a headless run reads and writes besides the screen and the key
// script: the output files named on the command line, and the drives it
// plays on.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/program.h"
#include "console/key_script.h"

namespace gd {

// An output or drive that cannot be used; the run must not start.
struct SetupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An output file named on the command line, opened before the run so that
// one that cannot be written is refused before anything runs, and written
// after it. An existing file keeps its contents until then; a file this run
// created is removed again if the run never writes it.
class OutputFile {
 public:
  // Throws SetupError naming the file.
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Replaces the file's contents; throws std::runtime_error naming the file.
  void write(const std::string& bytes);

 private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool written_ = false;
};

// The folder named by --screens, where a script's `screen NAME` steps write:
// each one a new file of a plain name made in that folder, never one that
// exists already and never through a link.
class ScreenFolder {
 public:
  // Throws SetupError when the folder cannot be opened.
  explicit ScreenFolder(const std::string& path);
  ~ScreenFolder();
  ScreenFolder(const ScreenFolder&) = delete;
  ScreenFolder& operator=(const ScreenFolder&) = delete;

  // Throws std::runtime_error naming the file.
  void write(const std::string& name, const std::string& text);

 private:
  std::string path_;
  int fd_ = -1;
};

// Opens an optional output: none for an empty path.
std::unique_ptr<OutputFile> openOutput(const std::string& path);

// Fresh drive directories, each holding the shipped instruction file, for
// every letter the command line does not map; so a headless run never sees
// the player's own files and the same script gives the same output on any
// machine. They are removed when this ends.
//
// Or scratch copies of drives that exist: a recording played at the pace of
// play runs on them, so that neither it nor the player who takes over from it
// changes the player's own tables.
class TemporaryDrives {
 public:
  // Maps the missing letters in options; throws SetupError.
  explicit TemporaryDrives(CommonOptions& options);
  // Maps each letter of `originals` in options to a copy of its directory
  // (the game's files in it, links followed); throws SetupError.
  TemporaryDrives(const std::map<char, std::filesystem::path>& originals, CommonOptions& options);
  ~TemporaryDrives();
  TemporaryDrives(const TemporaryDrives&) = delete;
  TemporaryDrives& operator=(const TemporaryDrives&) = delete;

 private:
  void makeRoot();
  // A drive for the letter in the root, holding a copy of each file in
  // `from`, or the shipped instruction file when `from` is empty.
  std::filesystem::path makeDrive(char letter, const std::filesystem::path& from);

  std::filesystem::path root_;
};

}  // namespace gd
