// SPDX-License-Identifier: GPL-3.0-or-later
// Key-script parser: any text either parses or is refused with ScriptError.
// Every key it gives is a key the keyboard can hold, and the line written for
// a key (keyLine, used by --record) reads back as that same key.
#include <sstream>
#include <string>

#include "console/key_script.h"
#include "harness.h"

namespace {

using gd::keyscript::ScriptKey;
using gd::keyscript::Step;

std::string describe(const ScriptKey& k) {
  return "code " + std::to_string(k.key.code) + " scan " + std::to_string(k.key.scan) +
         (k.isBreak ? " break" : "");
}

void checkKey(const ScriptKey& k) {
  if (k.isBreak) {
    FUZZ_CHECK(k.key == gd::Key{}, describe(k));
  } else {
    // A character 1..255, or code 0 with a scan code.
    FUZZ_CHECK((k.key.code != 0) != (k.key.scan != 0), describe(k));
  }
  const std::string line = gd::keyscript::keyLine(k);
  FUZZ_CHECK(line.rfind("key ", 0) == 0, line);
  const auto back = gd::keyscript::keyByName(line.substr(4));
  FUZZ_CHECK(back && *back == k, describe(k) + " written as '" + line + "'");
  // The written line parses as one step holding that key.
  std::istringstream in(line + "\n");
  const auto steps = gd::keyscript::parseScript(in);
  FUZZ_CHECK(steps.size() == 1 && steps[0].keys.size() == 1 && steps[0].keys[0] == k, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::vector<Step> steps;
  try {
    steps = gd::keyscript::parseScript(in);
  } catch (const gd::keyscript::ScriptError& e) {
    FUZZ_CHECK(std::string(e.what()).rfind("line ", 0) == 0, e.what());
    return 0;
  }
  int lastLine = 0;
  for (const Step& step : steps) {
    FUZZ_CHECK(step.line > lastLine, "line numbers out of order");
    lastLine = step.line;
    switch (step.kind) {
      case Step::Kind::Keys:
        FUZZ_CHECK(!step.keys.empty(), "a key step without keys");
        for (const ScriptKey& k : step.keys) checkKey(k);
        break;
      case Step::Kind::Idle:
        FUZZ_CHECK(step.idle >= 0 && step.idle <= 1000000000L, std::to_string(step.idle));
        break;
      case Step::Kind::Screen:
        FUZZ_CHECK(gd::keyscript::isPlainFileName(step.file), "a screen step without a plain file name");
        break;
    }
  }
  // Each key also reads back by its name alone, as keyByName sees it.
  if (size <= 32) {
    if (const auto k = gd::keyscript::keyByName(text)) checkKey(*k);
  }
  return 0;
}
