// SPDX-License-Identifier: GPL-3.0-or-later
// The instruction viewer fed a foreign INSTRUC.TXT: any bytes, any record
// count (up to 32766 blank records read past the end), control records for
// page breaks and the two illustrations. A few keys answer the page pauses;
// when they run out the run ends as a closed host does. Nothing may crash,
// and viewing never changes the file.
//
// Input: the file itself, at most kMaxFile bytes (longer inputs are cut). To
// keep runs fast, a record count far past the end of the file is lowered to a
// few records past it: more blank records take longer but reach nothing new.
// Counts from 32760 up are kept for the 16-bit wrap of the bound at 32767.
#include <algorithm>
#include <string>

#include "game_fixture.h"
#include "harness.h"
#include "session/instructions.h"

namespace {

constexpr std::size_t kMaxFile = 81 * 48;
constexpr int kKeys = 6;
constexpr int kBlankRecords = 16;
constexpr int kKeptCounts = 32760;

void boundCount(std::string& file) {
  if (file.size() < 7) return;
  const int count = gd::unpackInt16(file.substr(5, 2));
  const int records = static_cast<int>((file.size() + 80) / 81);
  if (count <= records + kBlankRecords || count >= kKeptCounts) return;
  const int bound = records + kBlankRecords;
  file[5] = static_cast<char>(bound & 0xFF);
  file[6] = static_cast<char>(bound >> 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string file(reinterpret_cast<const char*>(data), std::min(size, kMaxFile));
  boundCount(file);
  const auto path = gd::fuzz::driveDir() / "INSTRUC.TXT";
  gd::fuzz::writeFile(path, file);

  gd::fuzz::FuzzGame t;
  for (int k = 0; k < kKeys; ++k) t.host.keys.push_back(gd::Key::ch(' '));
  gd::fuzz::runToEnd([&] { gd::showInstructions(t.game); });

  FUZZ_CHECK(gd::fuzz::readFile(path) == file, "the viewer changed INSTRUC.TXT");
  FUZZ_CHECK(t.screen.row() >= 1 && t.screen.row() <= 25 && t.screen.col() >= 1 && t.screen.col() <= 80,
             "print position off the screen");
  return 0;
}
