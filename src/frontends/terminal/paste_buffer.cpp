// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/paste_buffer.h"

namespace gd::term {

// Resets only this paste's count and line-end flag; keys still waiting stay queued ahead of the
// new paste.
void PasteBuffer::begin() {
  pastedCount_ = 0;
  lineEnded_ = false;
}

void PasteBuffer::addPasted(Key key) {
  if (lineEnded_) return;
  // A CR or LF ends the kept part, so everything after it in this paste is dropped until begin().
  if (key.code == 13 || key.code == 10) {
    lineEnded_ = true;
    return;
  }
  const bool kept = key.code >= 32 || key.code == 9;
  if (!kept || pastedCount_ >= kLimit) return;
  waiting_.push_back(key);
  ++pastedCount_;
}

// Typed keys skip the paste's limit and filters.
void PasteBuffer::addTyped(Key key) { waiting_.push_back(key); }

void PasteBuffer::clear() {
  waiting_.clear();
  pastedCount_ = 0;
  lineEnded_ = false;
}

}  // namespace gd::term
