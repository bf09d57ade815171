// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/terminal/terminal_host.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <signal.h>

#include "console/cp437.h"
#include "console/errors.h"

namespace gd::term {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr auto kQueryWait = milliseconds(500);

// Word-wraps text to `width` columns, lines ended by CR LF (autowrap is off).
std::string wrapped(const std::string& text, int width) {
  std::string out;
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    const std::string word = text.substr(i, j - i);
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      out += line + "\r\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    i = j + 1;
  }
  return out + line + "\r\n";
}

}  // namespace

TerminalHost::TerminalHost(TerminalDevice& device, const TerminalOptions& options)
    : PacedHost(PacedOptions{.passesPerSecond = options.passesPerSecond}),
      device_(device),
      options_(options),
      renderer_(options.colors, options.dialect) {
  device_.setDialect(options.dialect);
}

void TerminalHost::start() {
  if (options_.queryTerminal) {
    // The kitty keyboard flags, synchronized output, and the device
    // attributes, which every terminal answers: that answer ends the wait.
    writeOut("\x1b[?u\x1b[?2026$p\x1b[c");
    querying_ = true;
    const Clock::time_point until = Clock::now() + kQueryWait;
    while (!deviceAttributes_ && Clock::now() < until) {
      pollOnce(until - Clock::now());
    }
    querying_ = false;  // answers coming later are too late to act on
  }
  if (kitty_) device_.pushKittyFlags(kKittyFlags);
  renderer_.setSyncOutput(sync_);
  device_.setSyncOutput(sync_);
  updateSize();
  waitUntilFits();
  showNow();
}

void TerminalHost::handle(const Input& input) {
  if (const auto* action = std::get_if<pc::Action>(&input)) {
    if (action->kind == pc::Action::Kind::Press) {
      deliverKey(*action);
    } else {
      deliver(*action);
    }
  } else if (const auto* pasted = std::get_if<Pasted>(&input)) {
    if (quitPending() || tooSmall_) return;
    paste_.addPasted(pasted->key);
    feedPasted();
  } else {
    handleReport(std::get<Report>(input));
  }
}

void TerminalHost::handleReport(const Report& report) {
  using Kind = Report::Kind;
  switch (report.kind) {
    case Kind::KittyFlags:
      if (querying_) kitty_ = true;
      break;
    case Kind::SyncModeReport:
      if (querying_) sync_ = report.value == 1 || report.value == 2;  // set or reset: the mode exists
      break;
    case Kind::DeviceAttributes:
      deviceAttributes_ = true;
      break;
    case Kind::PasteStart:
      paste_.begin();
      break;
  }
}

void TerminalHost::hostAction(pc::Action::Kind kind, bool repeat) {
  if (kind == pc::Action::Kind::Suspend) {
    device_.suspend();
    takeSignals();
    return;
  }
  PacedHost::hostAction(kind, repeat);
}

void TerminalHost::deliverKey(const pc::Action& press) {
  // While the window is too small the game cannot be seen: keys typed then
  // would act unseen, so they are dropped (Ctrl+Break and the quit key work).
  if (quitPending() || tooSmall_) return;
  if (!paste_.empty() && cursorShown()) {
    paste_.addTyped(press.key);  // after what was pasted before it
    feedPasted();
    return;
  }
  // Under the kitty protocol the terminal tells a repeat; without it, the
  // same key again within a repeat interval is taken for one.
  const Clock::time_point at = now();
  const bool sameSoon = press.key == lastKey_ && at - lastKeyAt_ < kRepeatInterval;
  lastKeyAt_ = press.key == lastKey_ ? at : lastKeyAt_;
  if (deliver(pc::Action::press(press.key, press.repeat || (!kitty_ && sameSoon)))) {
    lastKey_ = press.key;
    lastKeyAt_ = at;
  }
}

bool TerminalHost::feedPasted() {
  if (paste_.empty() || keyboard() == nullptr) return false;
  // Pasted text is for a line being typed (the text cursor shows then); in
  // play or at a pause it is dropped, so a paste never moves the ship.
  if (!cursorShown()) {
    paste_.clear();
    return false;
  }
  const std::size_t n = paste_.deliver(*keyboard());
  if (n > 0) markDelivered();
  return n > 0;
}

void TerminalHost::pollOnce(std::optional<Clock::duration> timeout) {
  pollfd fds[2] = {{device_.inputFd(), POLLIN, 0}, {device_.signalFd(), POLLIN, 0}};
  timespec ts{};
  timespec* tsp = nullptr;
  if (timeout) {
    const auto ns = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout).count());
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    tsp = &ts;
  }
  if (ppoll(fds, 2, tsp, nullptr) <= 0) return;  // timeout, or a signal (its byte is in the pipe)
  if ((fds[1].revents & POLLIN) != 0) takeSignals();
  if (fds[0].revents != 0) readInput();
}

void TerminalHost::readInput() {
  char buf[4096];
  const long n = device_.readSome(buf, sizeof buf);
  if (n < 0) throw HostClosed{};  // the terminal is gone: no key can ever come
  const Clock::time_point at = now();
  const bool wasPasting = decoder_.pasting();
  if (!decoder_.holding()) heldSince_ = at;
  events_.clear();
  decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), events_);
  // A new prefix held back, or any byte of a paste, starts the wait again.
  if (decoder_.holding() && (events_.size() > 0 || wasPasting || decoder_.pasting())) heldSince_ = at;
  for (const Input& input : events_) handle(input);
}

void TerminalHost::takeSignals() {
  const int bits = device_.takeSignals();
  if ((bits & TerminalDevice::kResumed) != 0) {
    // Back from a stop: the terminal was someone else's meanwhile.
    renderer_.invalidate();
    requestRepaint();
    keptVersion_ = ~uint64_t{0};
  }
  if ((bits & (TerminalDevice::kResized | TerminalDevice::kResumed)) != 0) updateSize();
  if ((bits & TerminalDevice::kEndAsked) != 0) quit();
}

void TerminalHost::sleepUntil(std::optional<Clock::time_point> deadline) {
  if (tooSmall_) waitUntilFits();
  // A lone ESC waits a moment for the rest of a sequence, a paste a while
  // for its next byte.
  if (decoder_.holding()) {
    const Clock::time_point waitEnd = heldSince_ + milliseconds(decoder_.waitMs());
    deadline = deadline ? std::min(*deadline, waitEnd) : waitEnd;
  }
  if (deadline) {
    pollOnce(*deadline - now());
  } else {
    pollOnce(std::nullopt);
  }
  if (decoder_.holding() && now() - heldSince_ >= milliseconds(decoder_.waitMs())) {
    events_.clear();
    decoder_.expire(events_);
    for (const Input& input : events_) handle(input);
  }
}

bool TerminalHost::present(const TextScreen& screen, bool blinkOn, const ScreenCursor& cursor) {
  if (tooSmall_) return false;  // shown again whole once the window fits
  frame_.clear();
  renderer_.frame(screen.cells(), blinkOn, cursor, frame_);
  if (!frame_.empty()) writeOut(frame_);
  // A frame that cleared the whole terminal took the timeline's row with it.
  if (!statusShown_.empty() && frame_.find("\x1b[2J") != std::string::npos) statusShown_ = "\x01";
  showTimeline();
  if (screen.version() != keptVersion_) {
    device_.keepFinalScreen(screen.cells(), finalRows(screen), options_.colors);
    keptVersion_ = screen.version();
    blinking_ = VtRenderer::hasVisibleBlink(screen.cells());
  }
  if (cursor.shape != CursorShape::Hidden && !shapeNoted_) {
    device_.noteCursorShapeSet();
    shapeNoted_ = true;
  }
  return blinking_;
}

void TerminalHost::showTimeline() {
  const std::string& status = timelineShown();
  if (status == statusShown_) return;
  std::string text;
  for (char c : status) text += cp437::toUtf8(static_cast<uint8_t>(c));
  std::string out;
  if (statusRow_ > 0) {
    // Written with the cursor and pen saved and restored, so the renderer's
    // idea of where they are stays true.
    text.append(static_cast<std::size_t>(TextScreen::kCols) - std::min<std::size_t>(status.size(), TextScreen::kCols), ' ');
    out = "\x1b" "7\x1b[0m\x1b[" + std::to_string(statusRow_) + ";" + std::to_string(statusCol_) + "H" + text + "\x1b" "8";
  } else {
    out = "\x1b]2;" + (status.empty() ? std::string("GLIMMERDOME") : "GLIMMERDOME " + text) + "\x07";
  }
  writeOut(out);
  statusShown_ = status;
}

void TerminalHost::writeOut(const std::string& bytes) {
  if (!device_.write(bytes)) throw HostClosed{};
}

int TerminalHost::finalRows(const TextScreen& screen) {
  int last = 0;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      const Cell& c = screen.cell(row, col);
      const bool blank = c.ch == 0 || c.ch == 32 || c.ch == 255;
      if (!blank || c.background() != 0) {
        last = row;
        break;
      }
    }
  }
  return std::max(last, screen.row() - 1);
}

void TerminalHost::updateSize() {
  const TerminalDevice::Size size = device_.size();
  tooSmall_ = size.rows < TextScreen::kRows || size.cols < TextScreen::kCols;
  if (tooSmall_) {
    showTooSmall(size);
    return;
  }
  // Centred in a larger window; every resize repaints everything.
  const int top = (size.rows - TextScreen::kRows) / 2, left = (size.cols - TextScreen::kCols) / 2;
  renderer_.setOrigin(top, left, size.cols);
  renderer_.invalidate();
  // The timeline goes on the row below the picture, when there is one; it
  // is written again after the repaint clears the terminal.
  statusRow_ = size.rows > TextScreen::kRows ? top + TextScreen::kRows + 1 : 0;
  statusCol_ = left + 1;
  if (!statusShown_.empty()) statusShown_ = "\x01";  // only where a timeline was shown
  requestRepaint();
}

void TerminalHost::showTooSmall(TerminalDevice::Size size) {
  std::string text = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  text += wrapped("GLIMMERDOME needs a window of at least 80 columns and 25 rows; this one has " +
                      std::to_string(size.cols) + " columns and " + std::to_string(size.rows) +
                      " rows. Please make the window larger (the game waits).",
                  std::max(size.cols, 10));
  writeOut(text);
  renderer_.invalidate();
}

void TerminalHost::waitUntilFits() {
  // The game stands still meanwhile; keys typed are dropped, the quit key works.
  while (tooSmall_) {
    pollOnce(std::nullopt);
    if (quitPending()) throw HostClosed{};
  }
}

}  // namespace gd::term
