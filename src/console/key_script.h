// Key scripts: what each keyboard read of a run sees, one step per line.
//   key K        one key press: a printable character, or a name (Enter, Up, F1,
//                Code 65 for a character code, Scan 72 for an extended key ...)
//   type TEXT    one key press per character of TEXT
//   idle N       the next N polls that find the key queue empty return nothing
//   screen FILE  write the screen to FILE when the step is reached
// Blank lines and lines starting with '#' are skipped.
#pragma once
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/keyboard.h"

namespace gd::headless {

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
  std::string file;             // Screen
  int line = 0;
};

// A step or key name the script cannot use; what() names the line.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a whole script; throws ScriptError naming the first bad line.
std::vector<Step> parseScript(std::istream& in);

// The key a name stands for (a single printable character, Enter, F1, Code 65,
// Break, ...), or nothing for an unknown name.
std::optional<ScriptKey> keyByName(const std::string& name);

// The script line that delivers this key (the inverse of keyByName).
std::string keyLine(const ScriptKey& key);

}  // namespace gd::headless
