#include "frontends/terminal/key_recorder.h"

#include <utility>

namespace gd::term {
namespace {
// The largest count one idle step takes.
constexpr long long kMaxIdleStep = 1'000'000'000;
}  // namespace

KeyRecorder::KeyRecorder(std::ostream& out, LineFor lineFor) : out_(out), lineFor_(std::move(lineFor)) {
  out_ << "# Recorded in the terminal; replay with: glimmerdome --headless --keys FILE\n";
}

KeyRecorder::~KeyRecorder() { finish(); }

void KeyRecorder::keyDelivered(Key key) {
  flushIdle();
  line(lineFor_(key, false));
}

void KeyRecorder::breakDelivered() {
  flushIdle();
  line(lineFor_(Key{}, true));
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
  // killed still leaves its script behind.
  out_.flush();
}

bool KeyRecorder::finish() {
  flushIdle();
  out_.flush();
  return static_cast<bool>(out_);
}

}  // namespace gd::term
