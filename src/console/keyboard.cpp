// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/keyboard.h"

#include <algorithm>

#include "console/call_text.h"
#include "console/errors.h"
#include "console/host.h"
#include "console/key_recorder.h"
#include "console/line_editor.h"
#include "console/speaker.h"
#include "console/text_screen.h"

namespace gd {

namespace {

constexpr std::size_t kSoftKeyLength = 15;

// One field from a typed line: a quoted text, or text up to a comma without
// its trailing spaces. False when something other than blanks follows it.
bool reduceToField(const std::string& line, std::string& field) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  std::size_t rest;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    if (close == std::string::npos) {
      field = line.substr(i + 1);
      rest = line.size();
    } else {
      field = line.substr(i + 1, close - i - 1);
      rest = close + 1;
    }
  } else {
    rest = std::min(line.find(',', i), line.size());
    field = line.substr(i, rest - i);
    while (!field.empty() && field.back() == ' ') field.pop_back();
  }
  while (rest < line.size() && blank(line[rest])) ++rest;
  return rest == line.size();
}

}  // namespace

Keyboard::Keyboard(TextScreen& screen, Speaker& speaker, Host& host, const KeyboardOptions& options)
    : screen_(screen),
      speaker_(speaker),
      host_(host),
      limit_(options.queueLimit),
      recorder_(options.recorder),
      player_(options.player),
      live_(options.livePlayback) {}

bool Keyboard::playbackBehind() const { return player_ != nullptr && player_->behind(); }

bool Keyboard::press(Key key) {
  if (player_ != nullptr) return false;  // the script has the keyboard
  return accept(key);
}

bool Keyboard::accept(Key key) {
  if (limit_ != 0 && queue_.size() >= limit_) return false;
  queue_.push_back(key);
  return true;
}

void Keyboard::pressBreak() {
  speaker_.stopAll();
  expansion_.clear();
  breakFlag_ = true;
  if (recorder_ != nullptr) recorder_->key(headless::ScriptKey{Key{}, true});
}

void Keyboard::fetch(bool wait) {
  if (player_ != nullptr) {
    // A live script still lets the host see its quit key and Ctrl+Break.
    if (live_) host_.fetchKeys(*this, false);
    if (breakFlag_ || playStep(wait)) return;
    player_ = nullptr;  // the script has ended: the host's keys take over
  }
  host_.fetchKeys(*this, wait);
}

bool Keyboard::playStep(bool wait) {
  for (;;) {
    if (idleLeft_ > 0) {
      // Waits skip idle steps; each poll that finds the queue empty uses one.
      if (wait) {
        idleLeft_ = 0;
        continue;
      }
      --idleLeft_;
      return true;
    }
    std::optional<headless::Step> step = player_->next();
    if (!step) return false;
    switch (step->kind) {
      case headless::Step::Kind::Screen:
        player_->screenReached(*step, screen_);
        break;
      case headless::Step::Kind::Idle:
        idleLeft_ = step->idle;
        break;
      case headless::Step::Kind::Keys:
        for (const headless::ScriptKey& k : step->keys) {
          if (k.isBreak) {
            pressBreak();
          } else {
            accept(k.key);
          }
        }
        return true;
    }
  }
}

bool Keyboard::takeBreak() {
  const bool was = breakFlag_;
  breakFlag_ = false;
  return was;
}

bool Keyboard::readAvailable(Read& out) {
  if (breakFlag_) {
    breakFlag_ = false;
    out = Read{3, 0, false};
    return true;
  }
  if (!expansion_.empty()) {
    out = Read{static_cast<uint8_t>(expansion_.front()), 0, false};
    expansion_.erase(0, 1);
    return true;
  }
  if (queue_.empty()) return false;
  const Key key = queue_.front();
  queue_.pop_front();
  // A key is recorded as it is read, not as it is queued: one still queued
  // when the run ends (typed during the start tune, say) never acted, and a
  // replay must not have it act either.
  if (recorder_ != nullptr) recorder_->key(headless::ScriptKey{key, false});
  if (key.code != 0) {
    out = Read{key.code, 0, false};
    return true;
  }
  if (key.scan >= scan::F1 && key.scan < scan::F1 + 10) {
    const std::string& text = softKeys_[key.scan - scan::F1];
    if (!text.empty()) {
      out = Read{static_cast<uint8_t>(text.front()), 0, false};
      expansion_ = text.substr(1);
      return true;
    }
  }
  out = Read{0, key.scan, true};
  return true;
}

Keyboard::Read Keyboard::readWaiting() {
  Read r;
  while (!readAvailable(r)) fetch(true);
  return r;
}

std::string Keyboard::poll() {
  Read r;
  if (!readAvailable(r)) {
    fetch(false);
    if (!readAvailable(r)) {
      if (recorder_ != nullptr) recorder_->idlePoll();
      return {};
    }
  }
  if (r.extended) return std::string{'\0', static_cast<char>(r.scan)};
  return std::string(1, static_cast<char>(r.code));
}

std::string Keyboard::waitKey() {
  const Read r = readWaiting();
  // An extended key gives only its zero byte here.
  return std::string(1, r.extended ? '\0' : static_cast<char>(r.code));
}

void Keyboard::setSoftKey(int n, std::string_view text) {
  if (n < 1 || n > 10) illegalFunctionCall(callText("setSoftKey", {n}));
  softKeys_[n - 1] = std::string(text.substr(0, kSoftKeyLength));
  screen_.setLegendText(n, softKeys_[n - 1]);
}

const std::string& Keyboard::softKey(int n) const {
  if (n < 1 || n > 10) illegalFunctionCall(callText("softKey", {n}));
  return softKeys_[n - 1];
}

void Keyboard::refuse() {
  speaker_.tone(1000, 1);
  speaker_.tone(500, 1);
}

std::string Keyboard::readLine(std::string_view prompt) {
  const LineInput input{[this] { return readWaiting(); }, [this] { refuse(); }};
  for (;;) {
    // The prompt goes out character by character: it wraps but is never moved
    // to the next row as a whole.
    for (char c : prompt) screen_.writeChar(static_cast<uint8_t>(c));
    screen_.writeChar('?');
    screen_.writeChar(' ');
    std::string field;
    if (reduceToField(editLine(screen_, host_, input), field)) return field;
    screen_.print("?Redo from start");
    screen_.lineEnd();
  }
}

}  // namespace gd
