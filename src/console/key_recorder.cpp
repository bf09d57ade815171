// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/key_recorder.h"

namespace gd {
namespace {
// The largest count one idle step takes.
constexpr long long kMaxIdleStep = 1'000'000'000;
}  // namespace

KeyRecorder::KeyRecorder(std::ostream& out, std::string_view header) : out_(out) {
  out_ << "# " << header << '\n';
  out_.flush();
}

KeyRecorder::~KeyRecorder() { finish(); }

void KeyRecorder::key(const keyscript::ScriptKey& key) {
  flushIdle();
  line(keyscript::keyLine(key));
}

void KeyRecorder::flushIdle() {
  while (idle_ > 0) {
    const long long n = idle_ < kMaxIdleStep ? idle_ : kMaxIdleStep;
    line("idle " + std::to_string(n));
    idle_ -= n;
  }
}

void KeyRecorder::line(const std::string& text) {
  out_ << text << '\n';
  // Keys are rare: each one reaches the file at once, so a run that is
  // killed outright still leaves its script behind.
  out_.flush();
}

bool KeyRecorder::finish() {
  flushIdle();
  out_.flush();
  return static_cast<bool>(out_);
}

}  // namespace gd
