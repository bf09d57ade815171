// The best-ten table: HISCORE.DAT, its screen, and placing a final score.
//
// The file holds ten 29-byte records, place 1 first: a 25-byte name and the
// 4-byte stored real of the score. It is read as it stands (a foreign or
// damaged file gives whatever its bytes say, unsorted or not) and written back
// whole after every insertion.
#include "scores/best_ten.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "console/record_file.h"

namespace gd {

namespace {

constexpr int kRecordLength = 29;
constexpr int kNameWidth = 25;
constexpr int kScoreWidth = 4;
constexpr int kPlaces = 10;

// The two fields, as addField lays them out one after the other from byte 0.
constexpr RecordFile::Field kNameField{0, kNameWidth};
constexpr RecordFile::Field kScoreField{kNameWidth, kScoreWidth};

// A fresh RecordFile each time: one left behind by closeAll (or by an earlier
// load) is closed and dropped, so its declared fields never pile up.
void openBestTenFile(Game& g) {
  g.bestTenFile.reset();
  g.bestTenFile = std::make_unique<RecordFile>(g.con.drives);
  RecordFile& file = *g.bestTenFile;
  file.open(g.state.driveLetter + ":HISCORE.DAT", kRecordLength);
  // addField lays the fields out from byte 0, giving kNameField and kScoreField.
  file.addField(kNameWidth);
  file.addField(kScoreWidth);
}

// Whether place k still holds the score its stored bytes were read as.
bool scoreBytesKept(const GameState& s, int k) {
  const std::string& kept = s.bestScoreBytes[k];
  return kept.size() == 4 && std::bit_cast<uint32_t>(unpackSingle(kept)) == std::bit_cast<uint32_t>(s.bestScores[k]);
}

// The stored bytes of place k: an untouched entry goes back byte for byte.
std::string storedScore(const GameState& s, int k) {
  return scoreBytesKept(s, k) ? s.bestScoreBytes[k] : packSingle(s.bestScores[k]);
}

// The whole table, place 1 first. The records go to a new file that is
// renamed over HISCORE.DAT only once all ten are written and flushed, so a
// failure part way leaves the old table whole rather than a mixture.
void writeBestTen(Game& g) {
  // The file is open from the load on; if the records were closed since, it
  // is opened again rather than written through a closed file.
  if (!g.bestTenFile || !g.bestTenFile->isOpen()) openBestTenFile(g);
  RecordFile& file = *g.bestTenFile;
  file.beginReplace();
  for (int k = 1; k <= kPlaces; ++k) {
    file.setField(kNameField, g.state.bestNames[k]);
    file.setField(kScoreField, storedScore(g.state, k));
    file.writeRecord(static_cast<int16_t>(k));
  }
  file.commitReplace();
}

}  // namespace

void loadBestTen(Game& g) {
  openBestTenFile(g);
  RecordFile& file = *g.bestTenFile;
  for (int k = 1; k <= kPlaces; ++k) {
    file.readRecord(static_cast<int16_t>(k));
    // All 25 bytes, fill and zero bytes included: a record past the end of
    // the file reads as zeros and shows blank.
    g.state.bestNames[k] = file.fieldBytes(kNameField);
    g.state.bestScoreBytes[k] = file.fieldBytes(kScoreField);
    g.state.bestScores[k] = unpackSingle(g.state.bestScoreBytes[k]);
  }
}

void showBestTen(Game& g) {
  TextScreen& screen = g.con.screen;
  screen.locate(4, 33);
  screen.printLine("BEST TEN SCORES");
  for (int k = 1; k <= kPlaces; ++k) {
    // Place 10 starts one column left so the place numbers end together.
    screen.locate(k + 6, k < 10 ? 15 : 14);
    screen.printNumber(static_cast<int16_t>(k));
    screen.print(" - - ");
    // A score read from the file shows by the stored-real rule, exact even
    // below the host's normal singles.
    if (scoreBytesKept(g.state, k)) {
      screen.printNumber(unpackSingleExact(g.state.bestScoreBytes[k]));
    } else {
      screen.printNumber(g.state.bestScores[k]);
    }
    screen.print(" - - - ");
    // The name's bytes are printed like any text, control codes included.
    screen.print(g.state.bestNames[k]);
  }
  screen.printLine("");
  screen.printLine("");
  screen.tabTo(21);
  screen.print("Press space bar when ready to continue.");
  g.con.keyboard.waitKey();
  screen.clear();
}

void placeScore(Game& g) {
  GameState& s = g.state;
  // First place whose score is beaten; an equal score goes below. The table
  // is never sorted, so an unsorted foreign file is placed into by the same
  // rule.
  for (int k = 1; k <= kPlaces; ++k) {
    if (s.score > s.bestScores[k]) {
      s.newRank = static_cast<int16_t>(k);
      insertBestScore(g);
      return;
    }
  }
  TextScreen& screen = g.con.screen;
  screen.locate(1, 17);
  screen.print("Your score of ");
  screen.printNumber(s.score);
  screen.print(" is not in the top ten.");
  showBestTen(g);
}

void insertBestScore(Game& g) {
  GameState& s = g.state;
  TextScreen& screen = g.con.screen;
  screen.clear();
  screen.print("Your score of ");
  screen.printNumber(s.score);
  screen.print(" is no. ");
  screen.printNumber(s.newRank);
  screen.printLine(" in the top ten.");
  std::string name = g.con.keyboard.readLine("Please type your name and then press ENTER -");
  if (name.size() > static_cast<std::size_t>(kNameWidth)) name.resize(kNameWidth);

  // The old tenth entry drops out; at place 10 nothing moves.
  for (int j = kPlaces - 1; j >= s.newRank; --j) {
    s.bestScores[j + 1] = s.bestScores[j];
    s.bestNames[j + 1] = s.bestNames[j];
    s.bestScoreBytes[j + 1] = s.bestScoreBytes[j];
  }
  s.bestScores[s.newRank] = s.score;
  s.bestNames[s.newRank] = name;
  s.bestScoreBytes[s.newRank] = packSingle(s.score);

  writeBestTen(g);
  showBestTen(g);
}

}  // namespace gd
