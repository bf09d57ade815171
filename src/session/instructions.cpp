// SPDX-License-Identifier: GPL-3.0-or-later
// The instruction viewer: INSTRUC.TXT record by record, with page breaks and
// the two built-in illustrations placed where the file asks for them.
#include "session/instructions.h"

#include <string>

#include "console/numbers.h"
#include "game/page_pause.h"
#include "game/pieces.h"

namespace gd {

namespace {

constexpr int kRecordLength = 81;
constexpr char kPageBreak = '!';
constexpr char kPodTable = '@';
constexpr char kRaiderLegend = '&';

void printAt(TextScreen& screen, int row, int col, const std::string& text) {
  screen.locate(row, col);
  screen.print(text);
}

}  // namespace

void showInstructions(Game& g) {
  TextScreen& screen = g.con.screen;
  screen.clear();

  RecordFile file(g.con.drives);  // closed by its destructor if a wait ends the run
  file.open(g.state.driveLetter + ":INSTRUC.TXT", kRecordLength);
  file.addField(1);  // never used
  const RecordFile::Field text = file.addField(kRecordLength - 1);

  file.readRecord(1);
  const int16_t count = unpackInt16(file.fieldBytes(text).substr(4, 2));
  // Quirk R15: The bound is 16-bit: a count of 32767 wraps it to -32768 and nothing is
  // shown, like any count of 0 or less. The counter itself is wider, so the
  // loop ends cleanly at record 32767.
  const int16_t last = wrap16(count + 1);
  for (int r = 2; r <= last; ++r) {
    file.readRecord(static_cast<int16_t>(r));
    const std::string line = file.fieldBytes(text);
    // Only the first text byte is a control code; the rest of a control
    // record is ignored. Records the file lacks read as zero bytes and show
    // as a blank line.
    switch (line[0]) {
      case kPageBreak:
        pausePage(g);
        break;
      case kPodTable:
        showPodTable(g);
        break;
      case kRaiderLegend:
        showRaiderLegend(g);
        break;
      default:
        screen.print(line);  // as it stands: control bytes act as they do in any print
        break;
    }
  }
  file.close();
}

void showPodTable(Game& g) {
  TextScreen& screen = g.con.screen;
  screen.printLine("");
  screen.printLine("");
  screen.tabTo(30);
  screen.print("POD");
  screen.tabTo(50);
  screen.printLine("POINTS");
  // The pods in the colours they have in play, with what a hit earns.
  for (const pieces::PodKind& pod : pieces::kPods) {
    screen.printLine("");
    screen.setColor(pod.colour, 0);
    screen.tabTo(31);
    screen.print(std::string(1, static_cast<char>(pod.code)));
    screen.setColor(7, 0);
    screen.tabTo(53);
    screen.printLine(std::to_string(pod.points));
  }
}

void showRaiderLegend(Game& g) {
  TextScreen& screen = g.con.screen;
  const std::string downArrow(1, '\x19');

  screen.setColor(0, 7);
  printAt(screen, 12, 40, downArrow);
  printAt(screen, 15, 41, downArrow);
  printAt(screen, 18, 40, downArrow);
  printAt(screen, 21, 41, downArrow);
  screen.setColor(7, 0);

  // Each shape one row below its arrow, in the colours its launch gives it.
  constexpr int kPlaces[4][2] = {{13, 40}, {16, 41}, {19, 40}, {22, 41}};
  for (int kind = 1; kind <= 4; ++kind) {
    const pieces::RaiderLook& look = pieces::raiderLook(kind);
    screen.locate(kPlaces[kind - 1][0], kPlaces[kind - 1][1]);
    screen.setColor(look.foreground, look.background);
    screen.print(look.shape);
  }
  screen.setColor(7, 0);
  screen.setColor(0, 7);

  // Quirk D12: "ALIEN", "RAIDER", "SHIPS" written downwards from row 13, in columns 50,
  // 52 and 54. The print position is left after the last letter (row 17,
  // column 55), where a following text line goes by the printing rules.
  for (int w = 1; w <= 3; ++w) {
    const std::string_view word = pieces::kLegendWords[static_cast<std::size_t>(w - 1)];
    for (std::size_t k = 0; k < word.size(); ++k) {
      printAt(screen, 13 + static_cast<int>(k), 48 + 2 * w, std::string(1, word[k]));
    }
  }
  screen.setColor(7, 0);
}

}  // namespace gd
