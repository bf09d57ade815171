// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the instruction file INSTRUC.TXT from its plain-text source.
//
//   build_instructions SOURCE OUTPUT
//
// Every source line becomes one 81-byte record: a byte the viewer ignores,
// then 80 text bytes (the line, padded with spaces). A line that is exactly
// "!" is a page break, "@" places the pod points table, "&" the raider legend.
// Record 1 holds the count of records after it in bytes 5 and 6 (16-bit, low
// byte first).
//
// The tool lays every page out as the viewer will show it and refuses, naming
// the line, anything that would not read well on the 80x25 screen: a line
// longer than 80 characters, a character that is not plain printable ASCII, a
// text line the viewer would take for a control record, a page that runs past
// row 23 (row 24 holds the page-break prompt, and text there would scroll the
// screen), text that the raider legend would cover or that would cover it, and
// a last page without a closing page break (it would vanish at once).
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kTextWidth = 80;
constexpr int kLastTextRow = 23;  // row 24 is the page-break prompt's
constexpr int kMaxRecords = 32766;  // record 1 plus these stays a valid 16-bit count

// The cells the raider legend draws: arrows, shapes and the three words.
constexpr int kLegendTop = 12, kLegendBottom = 22, kLegendLeft = 40, kLegendRight = 54;
// Where the legend leaves the print position.
constexpr int kAfterLegendRow = 17, kAfterLegendCol = 55;
// The pod table takes 11 rows from the row it starts on and draws on every
// second one of them, from column 30 on.
constexpr int kTableHeight = 11;

struct Refusal {
  int line;
  std::string reason;
};

bool inLegend(int row, int col) {
  return row >= kLegendTop && row <= kLegendBottom && col >= kLegendLeft && col <= kLegendRight;
}

bool crossesLegendRows(int first, int last) { return first <= kLegendBottom && last >= kLegendTop; }

// One page as the viewer draws it: where the print position goes and what is
// drawn where, so that nothing runs off the page and the legend neither
// covers text nor is covered by it.
class PageModel {
 public:
  void text(int line, const std::string& t) {
    if (col_ != 1) lineEnd();  // 80 characters never fit behind column 1
    if (row_ > kLastTextRow) {
      throw Refusal{line, "the page does not fit: this line would fall on row " + std::to_string(row_) +
                              " (at most 23 rows per page; put a \"!\" line before it)"};
    }
    if (legendDrawn_) {
      throw Refusal{line, "this line would overwrite the raider legend (only \"!\" may follow \"&\" on its page)"};
    }
    for (int c = 1; c <= kTextWidth; ++c) {
      if (t[c - 1] != ' ' && inLegend(row_, c) && coveredLine_ == 0) coveredLine_ = line;
    }
    ++row_;  // a full row wraps to column 1 of the next
  }

  void podTable(int line) {
    if (legendDrawn_) throw Refusal{line, "the pod table would overwrite the raider legend"};
    const int first = row_;
    const int last = first + kTableHeight - 1;
    if (last > kLastTextRow) {
      throw Refusal{line, "the page does not fit: the pod table would take rows " + std::to_string(first) + " to " +
                              std::to_string(last) + " (it takes 11 rows and must end by row 23)"};
    }
    if (crossesLegendRows(first, last) && coveredLine_ == 0) coveredLine_ = line;
    row_ = last + 1;
    col_ = 1;
  }

  void legend(int line) {
    if (coveredLine_ != 0) {
      throw Refusal{coveredLine_, "the raider legend (line " + std::to_string(line) +
                                      ") would cover what this line draws: keep rows 12 to 22, columns 40 to 54 free"};
    }
    legendDrawn_ = true;
    row_ = kAfterLegendRow;
    col_ = kAfterLegendCol;
  }

 private:
  void lineEnd() {
    ++row_;
    col_ = 1;
  }
  int row_ = 1;
  int col_ = 1;
  bool legendDrawn_ = false;
  int coveredLine_ = 0;  // the first line whose drawing lies under the legend
};

std::string checkedText(int line, std::string t) {
  while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.pop_back();
  if (static_cast<int>(t.size()) > kTextWidth) {
    throw Refusal{line, "the line is " + std::to_string(t.size()) + " characters long; a record holds 80"};
  }
  for (std::size_t k = 0; k < t.size(); ++k) {
    const auto c = static_cast<unsigned char>(t[k]);
    if (c < 32 || c > 126) {
      throw Refusal{line, "character " + std::to_string(k + 1) +
                              " is not printable ASCII (tabs, control bytes and non-ASCII text are not allowed)"};
    }
  }
  return t;
}

bool isControl(const std::string& t) { return t == "!" || t == "@" || t == "&"; }

std::vector<std::string> buildRecords(std::istream& in) {
  std::vector<std::string> records;
  PageModel page;
  std::string raw;
  int line = 0;
  bool lastWasBreak = false;
  while (std::getline(in, raw)) {
    ++line;
    const std::string t = checkedText(line, raw);
    if (static_cast<int>(records.size()) >= kMaxRecords) throw Refusal{line, "too many records"};
    if (isControl(t)) {
      if (t == "!") page = PageModel{};
      if (t == "@") page.podTable(line);
      if (t == "&") page.legend(line);
      records.push_back(t);
    } else {
      if (!t.empty() && (t[0] == '!' || t[0] == '@' || t[0] == '&')) {
        throw Refusal{line, "a text line may not start with \"" + t.substr(0, 1) +
                                "\": the viewer would take it for a control record"};
      }
      page.text(line, std::string(t).append(kTextWidth - t.size(), ' '));
      records.push_back(t);
    }
    lastWasBreak = t == "!";
  }
  if (!records.empty() && !lastWasBreak) {
    throw Refusal{line, "the last page is not closed by a \"!\" line: the screen after the instructions would replace it at once"};
  }
  return records;
}

std::string recordBytes(const std::string& text) {
  std::string r(1, ' ');
  r += text;
  r.append(kTextWidth - text.size(), ' ');
  return r;
}

std::string firstRecord(int count) {
  std::string text = "INST";
  text.push_back(static_cast<char>(count & 0xFF));
  text.push_back(static_cast<char>((count >> 8) & 0xFF));
  text += " GLIMMERDOME instructions";
  return recordBytes(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: build_instructions SOURCE OUTPUT\n";
    return 2;
  }
  const std::filesystem::path source = argv[1];
  const std::filesystem::path output = argv[2];
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << source.string() << ": cannot be read\n";
    return 1;
  }
  std::vector<std::string> records;
  try {
    records = buildRecords(in);
  } catch (const Refusal& r) {
    std::cerr << source.string() << ":" << r.line << ": " << r.reason << "\n";
    return 1;
  }

  std::string bytes = firstRecord(static_cast<int>(records.size()));
  for (const std::string& t : records) bytes += recordBytes(t);

  // Written beside the target and renamed over it, so a failed build never
  // leaves a torn file behind.
  const std::filesystem::path temp = output.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::cerr << temp.string() << ": cannot be written\n";
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, output, ec);
  if (ec) {
    std::cerr << output.string() << ": " << ec.message() << "\n";
    std::filesystem::remove(temp, ec);
    return 1;
  }
  return 0;
}
