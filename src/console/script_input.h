// SPDX-License-Identifier: GPL-3.0-or-later
// A key script read from a file or a pipe named on the command line.
#pragma once
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/key_script.h"

namespace gd::keyscript {

// A key script that cannot be opened or read as a whole; the run must not
// start. what() names the file.
struct ScriptFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How a pipe's reader waits: waitForInput(fd) until fd has input (or its
// end), false when the run is to end instead; ending() true once it is.
struct PipeWaits {
  std::function<bool(int fd)> waitForInput;
  std::function<bool()> ending;
};

// The key script named by --keys: a readable regular file or pipe, nothing
// else. A regular file is checked whole when opened (a bad line is found
// before anything runs) and then played from its start; a pipe is checked as
// it is played, so a bad line in it ends the run there. Either way only one
// line is held at a time. A run that is ending also ends a wait for a pipe's
// writer or its next line, so a writer gone quiet cannot hold the run.
// Unless screen steps are allowed, a script holding one is refused like one
// with a bad line: a file before anything runs, a pipe when it is reached.
class ScriptInput {
 public:
  // Throws ScriptFileError, or ScriptError for a bad line.
  ScriptInput(const std::string& path, bool screenSteps, PipeWaits waits);

  // The next step (nothing at the end); throws ScriptError.
  std::optional<Step> next();

 private:
  bool screenSteps_;
  std::ifstream file_;
  std::unique_ptr<std::streambuf> pipe_;
  std::istream pipeStream_{nullptr};
  std::unique_ptr<ScriptReader> reader_;
};

}  // namespace gd::keyscript
