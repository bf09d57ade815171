#include "frontends/headless/headless_host.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "console/cp437.h"
#include "console/errors.h"
#include "console/keyboard.h"

namespace gd::headless {

HeadlessHost::HeadlessHost(const TextScreen& screen, StepSource steps)
    : screen_(screen), steps_(std::move(steps)) {}

void HeadlessHost::fetchKeys(Keyboard& keyboard, bool wait) {
  for (;;) {
    if (!current_) current_ = steps_();
    if (!current_) break;
    const Step& step = *current_;
    switch (step.kind) {
      case Step::Kind::Screen:
        writeFile(step.file, screenText(screen_));
        current_.reset();
        break;
      case Step::Kind::Idle:
        // Waits skip idle steps; each poll that finds the queue empty uses one.
        if (idleLeft_ < 0) idleLeft_ = step.idle;
        if (wait || idleLeft_ == 0) {
          idleLeft_ = -1;
          current_.reset();
          break;
        }
        if (--idleLeft_ == 0) {
          idleLeft_ = -1;
          current_.reset();
        }
        return;
      case Step::Kind::Keys:
        for (const ScriptKey& k : step.keys) {
          if (k.isBreak) {
            keyboard.pressBreak();
          } else {
            keyboard.press(k.key);
          }
        }
        current_.reset();
        return;
    }
  }
  throw HostClosed{};
}

std::string screenText(const TextScreen& screen) {
  std::string out;
  out.reserve(TextScreen::kRows * (TextScreen::kCols * 3 + 1));
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) out += cp437::toUtf8(screen.cell(row, col).ch);
    out += '\n';
  }
  return out;
}

std::string attributeText(const TextScreen& screen) {
  std::string out;
  char hex[3];
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      std::snprintf(hex, sizeof hex, "%02x", screen.cell(row, col).attr);
      out += hex;
    }
    out += '\n';
  }
  return out;
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  f.flush();
  if (!f) throw std::runtime_error("cannot write " + shownText(path));
}

}  // namespace gd::headless
