// SPDX-License-Identifier: GPL-3.0-or-later
// The line editor behind readLine: one line typed at the print position, with
// the PC's editing keys, echoed as it changes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace gd {

class TextScreen;
class Host;

// One read of the keyboard as the editor sees it: a character code, or the
// scan code of an extended key.
struct TypedKey {
  uint8_t code = 0;
  uint8_t scan = 0;
  bool extended = false;
};

// Services the editor reads keys through and refuses a key with.
struct LineInput {
  std::function<TypedKey()> readKey;  // waits for a key
  std::function<void()> refuse;       // the refusal beep
};

// Edits one line from the print position until Enter, and leaves the print
// position at the start of the next line. Returns the line as typed (at most
// 255 characters). Ctrl+Break or Ctrl+C ends the program (BreakEnd).
std::string editLine(TextScreen& screen, Host& host, const LineInput& input);

}  // namespace gd
