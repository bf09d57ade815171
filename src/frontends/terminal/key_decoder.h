// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the bytes a terminal sends into PC keys: a tokenizer of the escape
// sequences that xterm, VTE, kitty, alacritty, tmux and the Linux console send
// (the kitty keyboard protocol included), of UTF-8 text, and of the terminal's
// answers to our queries. It only names the keys; what they give is the PC
// key table's (console/pc_keys). Pure: no clock, no file descriptors.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/pc_keys.h"

namespace gd::term {

// What a terminal says besides keys: the answers to our queries, and the
// start of a bracketed paste.
struct Report {
  enum class Kind : uint8_t {
    KittyFlags,        // answer to the kitty keyboard query; `value` the flags
    SyncModeReport,    // answer to the query of mode 2026; `value` its state
    DeviceAttributes,  // answer to the primary device attributes query
    PasteStart,        // a bracketed paste begins
  };
  Kind kind;
  int value = 0;
  bool operator==(const Report&) const = default;
};

// One character of pasted text (controls as their codes): text, never a key.
struct Pasted {
  Key key;
  bool operator==(const Pasted&) const = default;
};

// One thing the terminal sent: a key as every front end delivers one, a
// report, or a pasted character.
using Input = std::variant<pc::Action, Report, Pasted>;

class KeyDecoder {
 public:
  // Decodes as much of the bytes received so far as can be decoded; a prefix
  // that may still grow into a longer sequence is held back.
  void feed(std::string_view bytes, std::vector<Input>& out);
  // True while bytes are held back waiting for the rest of a sequence, while
  // the rest of an overlong sequence is being dropped, or while a paste waits
  // for its end marker.
  bool holding() const { return !held_.empty() || discarding_ || pasting_; }
  // True inside a bracketed paste: every byte that comes starts its wait again.
  bool pasting() const { return pasting_; }
  // How long the current wait lasts: kPasteTimeoutMs inside a paste, else
  // kEscTimeoutMs.
  int waitMs() const { return pasting_ ? kPasteTimeoutMs : kEscTimeoutMs; }
  // The wait is over (no more bytes came): a lone ESC is the Esc key, an
  // unfinished sequence is dropped whole, and a paste ends as if its end
  // marker had come (a part of the marker is dropped).
  void expire(std::vector<Input>& out);

  // How long a held-back prefix may wait for the rest of its sequence.
  static constexpr int kEscTimeoutMs = 25;
  // How long a paste may go without a byte before it is taken as ended: its
  // end marker was lost or the paste cut off. A terminal sends a paste
  // straight on, in chunks no further apart than a read of ours, or over a
  // remote link a round trip; a second is well past both, and short enough
  // that keys typed after a lost marker soon act as keys again.
  static constexpr int kPasteTimeoutMs = 1000;

 private:
  std::string held_;
  bool discarding_ = false;
  bool pasting_ = false;  // inside a bracketed paste
};

}  // namespace gd::term
