#include "frontends/headless/headless_host.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "console/cp437.h"
#include "console/errors.h"

namespace gd::headless {

void HeadlessHost::fetchKeys(Keyboard&, bool) { throw HostClosed{}; }

ScriptPlayer::ScriptPlayer(std::vector<Step> steps)
    : steps_([steps = std::move(steps), next = std::size_t{0}]() mutable -> std::optional<Step> {
        if (next == steps.size()) return std::nullopt;
        return std::move(steps[next++]);
      }) {}

std::optional<Step> ScriptPlayer::next() { return steps_(); }

void ScriptPlayer::screenReached(const std::string& file, const TextScreen& screen) {
  writeFile(file, screenText(screen));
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
