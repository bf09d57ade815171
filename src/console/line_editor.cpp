// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/line_editor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "console/errors.h"
#include "console/host.h"
#include "console/keyboard.h"
#include "console/text_screen.h"

namespace gd {

namespace {

constexpr std::size_t kMaxLine = 255;

struct Pos {
  int row;
  int col;
};

bool onScreen(Pos p) { return p.row >= 1 && p.row <= TextScreen::kRows; }

// Where the characters of the line being edited stand on the screen. The line
// is laid out along a path of cells that starts at the print position after
// the prompt; cells already on the path are rewritten in place, new ones are
// reached through the character step, so a long line wraps and, at the
// bottom, scrolls the screen, taking the earlier cells up with it. Row 25
// never scrolls, so a line started there continues on row 24. Code 7 rings
// when typed and takes no cell, as the character step has it.
class LineView {
 public:
  explicit LineView(TextScreen& screen)
      : screen_(screen), next_{screen.row(), screen.col()}, scrolls_(screen.scrollCount()) {}

  // Redraws the line from character `from` on and blanks cells it no longer uses.
  void show(const std::string& line, std::size_t from) {
    std::size_t cell = cellIndex(line, from);
    for (std::size_t i = from; i < line.size(); ++i) {
      const auto code = static_cast<uint8_t>(line[i]);
      if (code == 7) continue;
      if (cell < path_.size()) {
        if (onScreen(path_[cell])) screen_.putChar(path_[cell].row, path_[cell].col, code);
      } else {
        extend(code);
      }
      ++cell;
    }
    for (std::size_t c = cell; c < used_; ++c) {
      if (onScreen(path_[c])) screen_.putChar(path_[c].row, path_[c].col, 32);
    }
    used_ = cell;
  }

  // The screen cell of character `index` (the cell after the line for its end).
  Pos at(const std::string& line, std::size_t index) const {
    const std::size_t cell = cellIndex(line, index);
    return cell < path_.size() ? path_[cell] : next_;
  }

 private:
  static std::size_t cellIndex(const std::string& line, std::size_t index) {
    return static_cast<std::size_t>(
        std::count_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(index),
                      [](char c) { return c != 7; }));
  }

  void extend(uint8_t code) {
    screen_.locate(next_.row, next_.col);
    path_.push_back(next_);
    screen_.writeChar(code);
    const auto scrolled = static_cast<int>(screen_.scrollCount() - scrolls_);
    if (scrolled > 0) {
      for (Pos& p : path_) {
        if (p.row < TextScreen::kRows) p.row -= scrolled;
      }
      scrolls_ = screen_.scrollCount();
    }
    next_ = Pos{screen_.row(), screen_.col()};
  }

  TextScreen& screen_;
  std::vector<Pos> path_;
  std::size_t used_ = 0;  // cells of the path showing characters
  Pos next_;
  uint64_t scrolls_;
};

enum class Edit {
  Type,          // the key's character (or `types`) at the edit position
  Accept,        // Enter
  Break,         // Ctrl+C: ends the program
  DeleteBefore,  // Backspace
  DeleteAt,
  Left,
  Right,
  ToEnd,
  EraseToEnd,
  EraseLine,
  ToggleInsert,
  Tab,
  Refuse,
};

struct Binding {
  bool extended;
  uint8_t key;  // character code, or scan code when extended
  Edit edit;
  uint8_t types = 0;  // for Type: the character typed, 0 for the key's own
};

// Every key with a meaning of its own. Other characters type themselves;
// other extended keys are refused.
constexpr std::array<Binding, 25> kBindings = {{
    {false, 13, Edit::Accept},
    {false, 3, Edit::Break},
    {false, 8, Edit::DeleteBefore},
    {false, 127, Edit::DeleteAt},      {true, scan::Del, Edit::DeleteAt},
    {false, 29, Edit::Left},           {true, scan::Left, Edit::Left},
    {false, 28, Edit::Right},          {true, scan::Right, Edit::Right},
    {false, 14, Edit::ToEnd},          {true, scan::End, Edit::ToEnd},
    {false, 5, Edit::EraseToEnd},      {true, scan::CtrlEnd, Edit::EraseToEnd},
    {false, 27, Edit::EraseLine},
    {false, 18, Edit::ToggleInsert},   {true, scan::Ins, Edit::ToggleInsert},
    {false, 9, Edit::Tab},
    {true, scan::CtrlPgDn, Edit::Type, 1},
    {false, 2, Edit::Refuse},
    {false, 6, Edit::Refuse},
    {false, 10, Edit::Refuse},
    {false, 11, Edit::Refuse},
    {false, 12, Edit::Refuse},
    {false, 30, Edit::Refuse},
    {false, 31, Edit::Refuse},
}};

Binding bindingFor(const TypedKey& key) {
  const uint8_t k = key.extended ? key.scan : key.code;
  for (const Binding& b : kBindings) {
    if (b.extended == key.extended && b.key == k) return b;
  }
  return key.extended ? Binding{true, k, Edit::Refuse} : Binding{false, k, Edit::Type};
}

class LineEditor {
 public:
  explicit LineEditor(TextScreen& screen) : screen_(screen), view_(screen) {}

  // Applies one edit; false when it is refused.
  bool apply(Edit edit, uint8_t typed) {
    switch (edit) {
      case Edit::Type: return type(static_cast<char>(typed));
      case Edit::Accept: insert_ = false; done_ = true; return true;
      case Edit::Break: throw BreakEnd{};
      case Edit::DeleteBefore:
        if (pos_ > 0) erase(--pos_);
        return true;
      case Edit::DeleteAt:
        if (pos_ < line_.size()) erase(pos_);
        return true;
      case Edit::Left: insert_ = false; if (pos_ > 0) --pos_; return true;
      case Edit::Right: insert_ = false; if (pos_ < line_.size()) ++pos_; return true;
      case Edit::ToEnd: insert_ = false; pos_ = line_.size(); return true;
      case Edit::EraseToEnd:
        insert_ = false;
        line_.erase(pos_);
        view_.show(line_, pos_);
        return true;
      case Edit::EraseLine:
        insert_ = false;
        line_.clear();
        pos_ = 0;
        view_.show(line_, 0);
        return true;
      case Edit::ToggleInsert: insert_ = !insert_; return true;
      case Edit::Tab: return tab();
      case Edit::Refuse: return false;
    }
    return false;
  }

  Pos cursor() const { return view_.at(line_, pos_); }
  Pos end() const { return view_.at(line_, line_.size()); }
  bool insert() const { return insert_; }
  bool done() const { return done_; }
  const std::string& line() const { return line_; }

 private:
  void erase(std::size_t at) {
    line_.erase(at, 1);
    view_.show(line_, at);
  }

  // A typed character at the edit position; false when the line is full.
  bool type(char c) {
    if (insert_ || pos_ == line_.size()) {
      if (line_.size() >= kMaxLine) return false;
      line_.insert(pos_, 1, c);
    } else {
      line_[pos_] = c;
    }
    if (c == 7) screen_.writeChar(7);  // the echo of a bell rings it
    view_.show(line_, pos_);
    ++pos_;
    return true;
  }

  // Spaces up to the next tab stop of the screen (columns 1, 9, 17 ...). A tab
  // may not bring the line to its full 255 characters, one short of what
  // typed characters may reach.
  bool tab() {
    const auto count = static_cast<std::size_t>(8 - (cursor().col - 1) % 8);
    const std::size_t grown = insert_ ? line_.size() + count : std::max(line_.size(), pos_ + count);
    if (grown >= kMaxLine) return false;
    for (std::size_t i = 0; i < count; ++i) type(' ');
    return true;
  }

  TextScreen& screen_;
  LineView view_;
  std::string line_;
  std::size_t pos_ = 0;
  bool insert_ = false;  // off at the start of every line
  bool done_ = false;
};

}  // namespace

std::string editLine(TextScreen& screen, Host& host, const LineInput& input) {
  LineEditor editor(screen);
  while (!editor.done()) {
    const Pos cursor = editor.cursor();
    if (onScreen(cursor)) screen.locate(cursor.row, cursor.col);
    host.setCursor(editor.insert() ? CursorShape::Block : CursorShape::Underline);
    const TypedKey key = input.readKey();
    host.setCursor(CursorShape::Hidden);
    const Binding b = bindingFor(key);
    if (!editor.apply(b.edit, b.types != 0 ? b.types : key.code)) input.refuse();
  }
  // The line end is made behind the whole line, wherever the edit position was.
  const Pos end = editor.end();
  if (onScreen(end)) screen.locate(end.row, end.col);
  screen.lineEnd();
  return editor.line();
}

}  // namespace gd
