// SPDX-License-Identifier: GPL-3.0-or-later
// Key scripts: what each keyboard read of a run sees, one step per line.
//   key K        one key press: a printable character, or a name (Enter, Up, F1,
//                Code 65 for a character code, Scan 72 for an extended key ...)
//   type TEXT    one key press per character of TEXT
//   idle N       the next N polls that find the key queue empty return nothing
//   screen NAME  write the screen to a new file NAME when the step is reached
//                (a plain file name; only a headless run given a folder for
//                screens honours it, everything else refuses the script)
// Blank lines and lines starting with '#' are skipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

namespace gd::keyscript {

struct ScriptKey {
  Key key;
  bool isBreak = false;  // Ctrl+Break: sets the break flag instead of queueing a key
  bool operator==(const ScriptKey&) const = default;
};

struct Step {
  enum class Kind { Keys, Idle, Screen };
  Kind kind = Kind::Keys;
  std::vector<ScriptKey> keys;  // Keys
  long idle = 0;                // Idle
  std::string file;             // Screen: a plain file name (isPlainFileName)
  int line = 0;
};

// A step or key name the script cannot use; what() names the line.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How much of a script is read: a longer line, or more bytes in all, is an
// error rather than a reason to grow without bound.
struct ScriptLimits {
  std::size_t maxLineBytes = 8192;       // a file name of the longest kind fits
  std::uint64_t maxBytes = 1ULL << 30;   // 1 GiB: some hundred million steps
};

// Reads a script one step at a time, checking each line as it is read; only
// the current line is held, so a script of any length takes the same memory.
class ScriptReader {
 public:
  explicit ScriptReader(std::istream& in, ScriptLimits limits = {});

  // The next step, or nothing at the end of the script. Throws ScriptError
  // naming the line for a bad line, a line over the length limit, or a
  // script going past the size limit.
  std::optional<Step> next();

 private:
  // Reads the next line into text_; false at the end of the input.
  bool readLine();

  std::istream& in_;
  ScriptLimits limits_;
  std::string text_;
  std::uint64_t bytes_ = 0;
  int line_ = 0;
};

// Parses a whole script; throws ScriptError naming the first bad line.
std::vector<Step> parseScript(std::istream& in);

// A step that only delivers keys or waits: it acts on nothing outside the
// run. A `screen` step writes a file, so whoever plays a script from someone
// else refuses one unless the caller set a folder aside for it.
bool isKeyOrWait(const Step& step);
// A whole parsed script holds only such steps.
bool onlyKeysAndWaits(const std::vector<Step>& steps);
// The error for a `screen` step played where no folder is set aside for it.
ScriptError screenStepRefused(const Step& step);

// A name a `screen` step may write: 1 to 255 bytes of letters, digits, '.',
// '_', '-' and '+', not starting with '.' (so no path, no "..", no hidden file).
bool isPlainFileName(std::string_view name);

// Text from a script or the command line made safe to show on a terminal:
// control bytes, and bytes that are not UTF-8, appear as \xNN (a backslash as
// \\), so a message can never send the terminal a command.
std::string shownText(std::string_view text);

// The key a name stands for (a single printable character, Enter, F1, Code 65,
// Break, ...), or nothing for an unknown name.
std::optional<ScriptKey> keyByName(const std::string& name);

// The script line that delivers this key (the inverse of keyByName).
std::string keyLine(const ScriptKey& key);

}  // namespace gd::keyscript
