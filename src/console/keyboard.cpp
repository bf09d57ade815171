#include "console/keyboard.h"

#include <algorithm>
#include <vector>

#include "console/call_text.h"
#include "console/errors.h"
#include "console/host.h"
#include "console/key_recorder.h"
#include "console/speaker.h"
#include "console/text_screen.h"

namespace gd {

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kSoftKeyLength = 15;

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

bool Keyboard::press(Key key) {
  if (player_ != nullptr) return false;  // the script has the keyboard
  return accept(key);
}

bool Keyboard::accept(Key key) {
  if (limit_ != 0 && queue_.size() >= limit_) return false;
  queue_.push_back(key);
  if (recorder_ != nullptr) recorder_->key(headless::ScriptKey{key, false});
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
        player_->screenReached(step->file, screen_);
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
  for (;;) {
    // The prompt goes out character by character: it wraps but is never moved
    // to the next row as a whole.
    for (char c : prompt) screen_.writeChar(static_cast<uint8_t>(c));
    screen_.writeChar('?');
    screen_.writeChar(' ');

    LineView view(screen_);
    std::string line;
    std::size_t pos = 0;
    insert_ = false;

    // A typed character at the edit position; false when the line is full.
    const auto type = [&](char c) {
      if (insert_ || pos == line.size()) {
        if (line.size() >= kMaxLine) return false;
        line.insert(pos, 1, c);
      } else {
        line[pos] = c;
      }
      if (c == 7) screen_.writeChar(7);  // the echo of a bell rings it
      view.show(line, pos);
      ++pos;
      return true;
    };

    for (bool editing = true; editing;) {
      const Pos cursor = view.at(line, pos);
      if (onScreen(cursor)) screen_.locate(cursor.row, cursor.col);
      host_.setCursor(insert_ ? CursorShape::Block : CursorShape::Underline);
      const Read key = readWaiting();
      host_.setCursor(CursorShape::Hidden);

      bool refused = false;
      if (key.extended) {
        switch (key.scan) {
          case scan::Del:
            if (pos < line.size()) {
              line.erase(pos, 1);
              view.show(line, pos);
            }
            break;
          case scan::Left:
            insert_ = false;
            if (pos > 0) --pos;
            break;
          case scan::Right:
            insert_ = false;
            if (pos < line.size()) ++pos;
            break;
          case scan::End:
            insert_ = false;
            pos = line.size();
            break;
          case scan::CtrlEnd:
            insert_ = false;
            line.erase(pos);
            view.show(line, pos);
            break;
          case scan::Ins:
            insert_ = !insert_;
            break;
          case scan::CtrlPgDn:
            refused = !type(1);
            break;
          default:
            refused = true;
        }
      } else {
        switch (key.code) {
          case 3:
            throw BreakEnd{};
          case 13:
            insert_ = false;
            editing = false;
            break;
          case 8:
            if (pos > 0) {
              line.erase(--pos, 1);
              view.show(line, pos);
            }
            break;
          case 127:
            if (pos < line.size()) {
              line.erase(pos, 1);
              view.show(line, pos);
            }
            break;
          case 29:
            insert_ = false;
            if (pos > 0) --pos;
            break;
          case 28:
            insert_ = false;
            if (pos < line.size()) ++pos;
            break;
          case 14:
            insert_ = false;
            pos = line.size();
            break;
          case 5:
            insert_ = false;
            line.erase(pos);
            view.show(line, pos);
            break;
          case 27:
            insert_ = false;
            line.clear();
            pos = 0;
            view.show(line, 0);
            break;
          case 18:
            insert_ = !insert_;
            break;
          case 9: {
            // Spaces up to the next tab stop of the screen (columns 1, 9, 17 ...).
            const int col = view.at(line, pos).col;
            const auto count = static_cast<std::size_t>(8 - (col - 1) % 8);
            const std::size_t grown = insert_ ? line.size() + count : std::max(line.size(), pos + count);
            // A tab may not bring the line to its full 255 characters, one
            // short of what typed characters may reach.
            if (grown >= kMaxLine) {
              refused = true;
            } else {
              for (std::size_t i = 0; i < count; ++i) type(' ');
            }
            break;
          }
          case 2:
          case 6:
          case 10:
          case 11:
          case 12:
          case 30:
          case 31:
            refused = true;
            break;
          default:
            refused = !type(static_cast<char>(key.code));
        }
      }
      if (refused) refuse();
    }

    // The line end is made behind the whole line, wherever the edit position was.
    const Pos end = view.at(line, line.size());
    if (onScreen(end)) screen_.locate(end.row, end.col);
    screen_.lineEnd();

    std::string field;
    if (reduceToField(line, field)) return field;
    screen_.print("?Redo from start");
    screen_.lineEnd();
  }
}

}  // namespace gd
