// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/key_script.h"

#include <array>
#include <charconv>
#include <utility>

#include "console/cp437.h"
#include "console/pc_keys.h"

namespace gd::headless {
namespace {

// A script name paired with its key; keyLine searches these before anything else, so these keys
// are written by name, never as Code or Scan.
struct NamedKey {
  const char* name;
  ScriptKey key;
};

// "Break" holds an empty Key with isBreak set, and this name is the only way a script can deliver
// one.
const std::array kNamedKeys = {
    NamedKey{"Enter", {Key::ch(pc::kEnter)}},
    NamedKey{"Space", {Key::ch(32)}},
    NamedKey{"Esc", {Key::ch(pc::kEsc)}},
    NamedKey{"Tab", {Key::ch(pc::kTab)}},
    NamedKey{"Backspace", {Key::ch(pc::kBackspace)}},
    NamedKey{"Ctrl+C", {Key::ch(pc::kCtrlC)}},
    NamedKey{"Up", {Key::extended(scan::Up)}},
    NamedKey{"Down", {Key::extended(scan::Down)}},
    NamedKey{"Left", {Key::extended(scan::Left)}},
    NamedKey{"Right", {Key::extended(scan::Right)}},
    NamedKey{"Home", {Key::extended(scan::Home)}},
    NamedKey{"End", {Key::extended(scan::End)}},
    NamedKey{"PgUp", {Key::extended(scan::PgUp)}},
    NamedKey{"PgDn", {Key::extended(scan::PgDn)}},
    NamedKey{"Ins", {Key::extended(scan::Ins)}},
    NamedKey{"Del", {Key::extended(scan::Del)}},
    NamedKey{"Ctrl+End", {Key::extended(scan::CtrlEnd)}},
    NamedKey{"Ctrl+PgDn", {Key::extended(scan::CtrlPgDn)}},
    NamedKey{"Ctrl+Home", {Key::extended(scan::CtrlHome)}},
    NamedKey{"Ctrl+Left", {Key::extended(scan::CtrlLeft)}},
    NamedKey{"Ctrl+Right", {Key::extended(scan::CtrlRight)}},
    NamedKey{"Break", {Key{}, true}},
};

// The whole text must be a decimal number from min to max. Empty text, trailing bytes or an
// out-of-range value give nothing: "11" with the range 1 to 10 is refused, so "F11" is an unknown
// name.
std::optional<long> parseCount(const std::string& text, long min, long max) {
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

[[noreturn]] void fail(int line, const std::string& what) {
  throw ScriptError("line " + std::to_string(line) + ": " + what);
}

}  // namespace

std::optional<ScriptKey> keyByName(const std::string& name) {
  // A single byte from '!' to '~' stands for itself and is tried first, so "F" alone is the letter
  // F, not a function key.
  if (name.size() == 1 && name[0] > 32 && name[0] < 127) {
    return ScriptKey{Key::ch(static_cast<uint8_t>(name[0]))};
  }
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) return k.key;
  }
  // F1 to F10 take consecutive scan codes from scan::F1, so "F3" gives scan::F1 + 2.
  if (name.size() >= 2 && name[0] == 'F') {
    if (auto n = parseCount(name.substr(1), 1, 10)) {
      return ScriptKey{Key::extended(static_cast<uint8_t>(scan::F1 + *n - 1))};
    }
  }
  // A minimum of 1 refuses "Code 0", since code 0 marks an extended key; "Scan 0" is refused as
  // well.
  if (name.rfind("Code ", 0) == 0) {
    if (auto n = parseCount(name.substr(5), 1, 255)) {
      return ScriptKey{Key::ch(static_cast<uint8_t>(*n))};
    }
  }
  if (name.rfind("Scan ", 0) == 0) {
    if (auto n = parseCount(name.substr(5), 1, 255)) {
      return ScriptKey{Key::extended(static_cast<uint8_t>(*n))};
    }
  }
  return std::nullopt;
}

std::string keyLine(const ScriptKey& key) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.key == key) return std::string("key ") + k.name;
  }
  // A code of 0 is an extended key: a scan code in the F1 to F10 range gives "key F5" and the
  // like, and any other gives "key Scan N".
  if (key.key.code == 0) {
    int f = key.key.scan - scan::F1 + 1;
    if (f >= 1 && f <= 10) return "key F" + std::to_string(f);
    return "key Scan " + std::to_string(key.key.scan);
  }
  if (key.key.code > 32 && key.key.code < 127) {
    return std::string("key ") + static_cast<char>(key.key.code);
  }
  return "key Code " + std::to_string(key.key.code);
}

ScriptReader::ScriptReader(std::istream& in, ScriptLimits limits) : in_(in), limits_(limits) {}

// Bytes come straight from the stream buffer one at a time. A last line without a newline still
// counts as a line.
bool ScriptReader::readLine() {
  text_.clear();
  std::streambuf* buf = in_.rdbuf();
  int c = buf->sbumpc();
  if (c == std::char_traits<char>::eof()) return false;
  ++line_;
  while (c != std::char_traits<char>::eof() && c != '\n') {
    // The limit is checked before each byte is stored, so an overlong line fails without ever
    // being held whole.
    if (text_.size() == limits_.maxLineBytes) {
      fail(line_, "longer than " + std::to_string(limits_.maxLineBytes) + " bytes");
    }
    text_.push_back(static_cast<char>(c));
    c = buf->sbumpc();
  }
  // Each newline counts toward the script's total, which is checked once the line is complete.
  bytes_ += text_.size() + (c == '\n' ? 1 : 0);
  if (bytes_ > limits_.maxBytes) {
    fail(line_, "the script goes past " + std::to_string(limits_.maxBytes) + " bytes");
  }
  return true;
}

std::optional<Step> ScriptReader::next() {
  while (readLine()) {
    std::string& text = text_;
    // Dropping a trailing CR makes scripts with CRLF line ends read the same as those with plain
    // newlines.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    const int line = line_;
    // The verb ends at the first space, and the rest starts after exactly one space. "key  A"
    // gives " A", which is an unknown name, and a line that starts with a space has an empty verb.
    std::size_t space = text.find(' ');
    std::string verb = text.substr(0, space);
    std::string rest = space == std::string::npos ? "" : text.substr(space + 1);
    Step step;
    step.line = line;
    if (verb == "key") {
      auto key = keyByName(rest);
      if (!key) fail(line, "unknown key name '" + shownText(rest) + "'");
      step.keys.push_back(*key);
    } else if (verb == "type") {
      if (rest.empty()) fail(line, "'type' needs text");
      // Each byte is one key, so "type hi" gives two presses, and each byte of a UTF-8 character
      // becomes a key of its own.
      for (char c : rest) {
        auto code = static_cast<uint8_t>(c);
        if (code < 32 || code == 127) fail(line, "'type' text holds a control character");
        step.keys.push_back(ScriptKey{Key::ch(code)});
      }
    } else if (verb == "idle") {
      auto n = parseCount(rest, 0, 1000000000L);
      if (!n) fail(line, "'idle' needs a count from 0 to 1000000000");
      step.kind = Step::Kind::Idle;
      step.idle = *n;
    } else if (verb == "screen") {
      if (rest.empty()) fail(line, "'screen' needs a file name");
      if (!isPlainFileName(rest)) {
        fail(line, "'screen' takes a plain file name (letters, digits, '.', '_', '-', '+'; no '/', not "
                   "starting with '.'), not '" + shownText(rest) + "'");
      }
      step.kind = Step::Kind::Screen;
      step.file = rest;
    } else {
      fail(line, "unknown step '" + shownText(verb) + "'");
    }
    return step;
  }
  return std::nullopt;
}

std::vector<Step> parseScript(std::istream& in) {
  ScriptReader reader(in);
  std::vector<Step> steps;
  while (std::optional<Step> step = reader.next()) steps.push_back(std::move(*step));
  return steps;
}

// Keys and Idle steps both count; only Screen does not.
bool isKeyOrWait(const Step& step) { return step.kind != Step::Kind::Screen; }

bool onlyKeysAndWaits(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (!isKeyOrWait(step)) return false;
  }
  return true;
}

// The error is returned rather than thrown, so the caller decides where to throw it.
ScriptError screenStepRefused(const Step& step) {
  return ScriptError("line " + std::to_string(step.line) +
                     ": 'screen' writes a file, which only a headless run given a folder for it "
                     "(--headless --screens DIR) does");
}

bool isPlainFileName(std::string_view name) {
  // A leading '.' rules out ".", ".." and hidden names, and '/' is not among the allowed bytes.
  if (name.empty() || name.size() > 255 || name[0] == '.') return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-' || c == '+';
    if (!plain) return false;
  }
  return true;
}

std::string shownText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&out](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t next = i;
    // Decoding is done from i on every pass, but next is used only when a whole non-ASCII
    // character is copied.
    const cp437::CodePoint c = cp437::nextCodePoint(text, next);
    if (b == '\\') {
      out += "\\\\";
      ++i;
    } else if (b >= 0x20 && b < 0x7f) {
      out += static_cast<char>(b);
      ++i;
    } else if (c.ok() && c.value >= 0xA0) {  // a character a terminal shows (no C1 control)
      out.append(text.substr(i, next - i));
      i = next;
    } else {
      escape(b);
      ++i;
    }
  }
  return out;
}

}  // namespace gd::headless
