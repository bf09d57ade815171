// SPDX-License-Identifier: GPL-3.0-or-later
// What a headless run reads and writes besides the screen: the key script,
// the output files named on the command line, and the drives it plays on.
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/program.h"
#include "console/key_script.h"

namespace gd {

// A key script, output or drive that cannot be used; the run must not start.
struct SetupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The key script named by --keys: a readable regular file or pipe, nothing
// else. A regular file is checked whole when opened (a bad line is found
// before anything runs) and then played from its start; a pipe is checked as
// it is played, so a bad line in it ends the run there. Either way only one
// line is held at a time. A signal that ends a headless run also ends a wait
// for a pipe's next line, so a writer gone quiet cannot hold the run.
class ScriptInput {
 public:
  // Throws SetupError, or headless::ScriptError for a bad line.
  explicit ScriptInput(const std::string& path);

  // The next step (nothing at the end); throws headless::ScriptError.
  std::optional<headless::Step> next() { return reader_->next(); }

 private:
  std::ifstream file_;
  std::unique_ptr<std::streambuf> pipe_;
  std::istream pipeStream_{nullptr};
  std::unique_ptr<headless::ScriptReader> reader_;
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

// Opens an optional output: none for an empty path.
std::unique_ptr<OutputFile> openOutput(const std::string& path);

// Fresh drive directories, each holding the shipped instruction file, for
// every letter the command line does not map; so a headless run never sees
// the player's own files and the same script gives the same output on any
// machine. They are removed when this ends.
class TemporaryDrives {
 public:
  // Maps the missing letters in options; throws SetupError.
  explicit TemporaryDrives(CommonOptions& options);
  ~TemporaryDrives();
  TemporaryDrives(const TemporaryDrives&) = delete;
  TemporaryDrives& operator=(const TemporaryDrives&) = delete;

 private:
  std::filesystem::path root_;
};

}  // namespace gd
