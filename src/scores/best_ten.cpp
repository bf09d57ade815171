// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "console/cp437.h"
#include "console/numbers.h"
#include "console/record_file.h"

namespace gd {

namespace {

constexpr int kRecordLength = 29;
constexpr int kNameWidth = 25;
constexpr int kScoreWidth = 4;
constexpr int kPlaces = BestTen::kPlaces;

// The two fields, as addField lays them out one after the other from byte 0.
constexpr RecordFile::Field kNameField{0, kNameWidth};
constexpr RecordFile::Field kScoreField{kNameWidth, kScoreWidth};

// A fresh RecordFile each time: one left behind by closeAll (or by an earlier
// load) is closed and dropped, so its declared fields never pile up.
void openBestTenFile(BestTen& t) {
  t.file.reset();
  t.file = std::make_unique<RecordFile>(t.con.drives);
  RecordFile& file = *t.file;
  file.open(t.driveLetter + ":HISCORE.DAT", kRecordLength);
  // addField lays the fields out from byte 0, giving kNameField and kScoreField.
  file.addField(kNameWidth);
  file.addField(kScoreWidth);
}

// Whether place k still holds the score its stored bytes were read as.
bool scoreBytesKept(const BestTen& t, int k) {
  const std::string& kept = t.scoreBytes[k];
  return kept.size() == 4 && std::bit_cast<uint32_t>(unpackSingle(kept)) == std::bit_cast<uint32_t>(t.scores[k]);
}

// Quirk R11: the stored bytes of place k. An untouched entry goes back byte
// for byte, even where a zero packed anew would differ.
std::string storedScore(const BestTen& t, int k) {
  return scoreBytesKept(t, k) ? t.scoreBytes[k] : packSingle(t.scores[k]);
}

// The whole table, place 1 first. The records go to a new file that is
// renamed over HISCORE.DAT only once all ten are written and flushed, so a
// failure part way leaves the old table whole rather than a mixture.
void writeBestTen(BestTen& t) {
  // The file is open from the load on; if the records were closed since, it
  // is opened again rather than written through a closed file.
  if (!t.file || !t.file->isOpen()) openBestTenFile(t);
  RecordFile& file = *t.file;
  file.beginReplace();
  for (int k = 1; k <= kPlaces; ++k) {
    file.setField(kNameField, t.names[k]);
    file.setField(kScoreField, storedScore(t, k));
    file.writeRecord(static_cast<int16_t>(k));
  }
  file.commitReplace();
}

// The ten records as the file holds them now.
void readBestTen(BestTen& t) {
  RecordFile& file = *t.file;
  for (int k = 1; k <= kPlaces; ++k) {
    file.readRecord(static_cast<int16_t>(k));
    // All 25 bytes, fill and zero bytes included: a record past the end of
    // the file reads as zeros and shows blank.
    t.names[k] = file.fieldBytes(kNameField);
    t.scoreBytes[k] = file.fieldBytes(kScoreField);
    t.scores[k] = unpackSingle(t.scoreBytes[k]);
  }
}

// Quirk R12: The first place whose score is beaten (an equal score goes below), or 0.
// The table is never sorted, so an unsorted foreign file is placed into by
// the same rule.
int16_t placeFor(const BestTen& t, float score) {
  for (int k = 1; k <= kPlaces; ++k) {
    if (score > t.scores[k]) return static_cast<int16_t>(k);
  }
  return 0;
}

// Places the named score into the table as it stands on the drive now, under
// an exclusive lock from the read to the rewrite: another copy of the game
// may have placed a score since this one loaded the table, and both stay.
// Where the score no longer makes the ten, nothing is written.
void placeUnderLock(BestTen& t, float score, const std::string& name) {
  if (!t.file || !t.file->isOpen()) openBestTenFile(t);
  RecordFile& file = *t.file;
  file.lockExclusive();
  struct Unlock {
    RecordFile& file;
    ~Unlock() { file.unlock(); }
  } unlock{file};
  readBestTen(t);
  t.newRank = placeFor(t, score);
  if (t.newRank == 0) return;
  // The old tenth entry drops out; at place 10 nothing moves.
  for (int j = kPlaces - 1; j >= t.newRank; --j) {
    t.scores[j + 1] = t.scores[j];
    t.names[j + 1] = t.names[j];
    t.scoreBytes[j + 1] = t.scoreBytes[j];
  }
  t.scores[t.newRank] = score;
  t.names[t.newRank] = name;
  t.scoreBytes[t.newRank] = packSingle(score);
  writeBestTen(t);
  if (t.scorePlaced) t.scorePlaced(t.newRank, score, name);
}

}  // namespace

void loadBestTen(BestTen& t, const std::string& driveLetter) {
  t.driveLetter = driveLetter;
  openBestTenFile(t);
  readBestTen(t);
}

std::string scoreText(const BestTen& t, int k) {
  return scoreBytesKept(t, k) ? formatNumber(unpackSingleExact(t.scoreBytes[k])) : formatNumber(t.scores[k]);
}

void showBestTen(BestTen& t) {
  TextScreen& screen = t.con.screen;
  screen.locate(4, 33);
  screen.printLine("BEST TEN SCORES");
  for (int k = 1; k <= kPlaces; ++k) {
    // Quirk D14: Place 10 starts one column left so the place numbers end together.
    screen.locate(k + 6, k < 10 ? 15 : 14);
    screen.printNumber(static_cast<int16_t>(k));
    screen.print(" - - ");
    // A score read from the file shows by the stored-real rule, exact even
    // below the host's normal singles.
    if (scoreBytesKept(t, k)) {
      screen.printNumber(unpackSingleExact(t.scoreBytes[k]));
    } else {
      screen.printNumber(t.scores[k]);
    }
    screen.print(" - - - ");
    // Quirk D14: The name's bytes are printed like any text, control codes included.
    screen.print(t.names[k]);
  }
  screen.printLine("");
  screen.printLine("");
  screen.tabTo(21);
  screen.print("Press space bar when ready to continue.");
  t.con.keyboard.waitKey();
  screen.clear();
}

std::string bestTenListing(const BestTen& t) {
  std::string text;
  for (int k = 1; k <= kPlaces; ++k) {
    const std::string score =
        scoreBytesKept(t, k) ? formatNumber(unpackSingleExact(t.scoreBytes[k])) : formatNumber(t.scores[k]);
    std::string line = k < 10 ? " " : "";
    line += std::to_string(k);
    line += "  ";
    line += score;
    line += "  ";
    for (const char c : t.names[k]) line += c == 0 ? std::string(" ") : cp437::toUtf8(static_cast<uint8_t>(c));
    while (line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

void placeScore(BestTen& t, float score) {
  if (const int16_t rank = placeFor(t, score); rank != 0) {
    t.newRank = rank;
    insertBestScore(t, score);
    return;
  }
  TextScreen& screen = t.con.screen;
  screen.locate(1, 17);
  screen.print("Your score of ");
  screen.printNumber(score);
  screen.print(" is not in the top ten.");
  showBestTen(t);
}

void insertBestScore(BestTen& t, float score) {
  TextScreen& screen = t.con.screen;
  screen.clear();
  screen.print("Your score of ");
  screen.printNumber(score);
  screen.print(" is no. ");
  screen.printNumber(t.newRank);
  screen.printLine(" in the top ten.");
  std::string name = t.con.keyboard.readLine("Please type your name and then press ENTER -");
  if (name.size() > static_cast<std::size_t>(kNameWidth)) name.resize(kNameWidth);
  placeUnderLock(t, score, name);
  showBestTen(t);
}

}  // namespace gd
