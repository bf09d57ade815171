#include "frontends/terminal/terminal_host.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <signal.h>

#include "console/errors.h"

namespace gd::term {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr auto kEscWait = milliseconds(KeyDecoder::kEscTimeoutMs);
constexpr auto kQueryWait = milliseconds(500);
constexpr auto kQuietSpan = milliseconds(1);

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
    : device_(device),
      options_(options),
      renderer_(options.colors, options.dialect),
      passClock_(std::chrono::nanoseconds(1'000'000'000LL / std::max(1, options.passesPerSecond))),
      flashClock_(kFlashFrame),
      tallyClock_(kTallyStep),
      epoch_(Clock::now()) {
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
  present(Clock::now(), true);
}

void TerminalHost::connect(Console& console) {
  screen_ = &console.screen;
  keyboard_ = &console.keyboard;
  speaker_ = &console.speaker;
}

void TerminalHost::handle(const InputEvent& e, Clock::time_point now) {
  using Kind = InputEvent::Kind;
  switch (e.kind) {
    case Kind::Press:
      deliverKey(e);
      break;
    case Kind::Break:
      if (quitPending_) break;
      // Silences the speaker at once, whatever the game is doing.
      keyboard_->pressBreak();
      delivered_ = true;
      break;
    case Kind::Quit:
      if (!quitPending_) {
        quitPending_ = true;
        quitAt_ = now;
      }
      break;
    case Kind::Suspend:
      device_.suspend();
      takeSignals();
      break;
    case Kind::Refused:
      ++refusals_;
      break;
    case Kind::KittyFlags:
      if (querying_) kitty_ = true;
      break;
    case Kind::SyncModeReport:
      if (querying_) sync_ = e.value == 1 || e.value == 2;  // set or reset: the mode exists
      break;
    case Kind::DeviceAttributes:
      deviceAttributes_ = true;
      break;
    case Kind::PasteStart:
      paste_.begin();
      break;
    case Kind::Pasted:
      if (quitPending_) break;
      paste_.addPasted(e.key);
      feedPasted();
      break;
  }
}

void TerminalHost::deliverKey(const InputEvent& e) {
  if (quitPending_) return;
  keyArrived_ = true;
  if (seed_.hold(e, Clock::now())) return;
  if (!paste_.empty() && cursorWanted_.shape != CursorShape::Hidden) {
    paste_.addTyped(e.key);  // after what was pasted before it
    feedPasted();
    return;
  }
  // Held keys must not pile up: the game takes one key per pass, the
  // terminal repeats faster. A repeat (known under the kitty protocol; without
  // it, the same key again within a repeat interval) is dropped while an
  // earlier key still waits.
  const Clock::time_point now = Clock::now();
  const bool sameSoon = e.key == lastKey_ && now - lastKeyAt_ < kRepeatInterval;
  lastKeyAt_ = e.key == lastKey_ ? now : lastKeyAt_;
  const bool waiting = keyboard_->queued() > 0;
  if (waiting && (e.repeat || (!kitty_ && sameSoon))) return;
  if (!keyboard_->press(e.key)) return;  // the queue is full, as the PC's was
  lastKey_ = e.key;
  lastKeyAt_ = now;
  delivered_ = true;
}

bool TerminalHost::feedPasted() {
  if (paste_.empty() || keyboard_ == nullptr) return false;
  // Pasted text is for a line being typed (the text cursor shows then); in
  // play or at a pause it is dropped, so a paste never moves the ship.
  if (cursorWanted_.shape == CursorShape::Hidden) {
    paste_.clear();
    return false;
  }
  const std::size_t n = paste_.deliver(*keyboard_);
  if (n > 0) delivered_ = true;
  return n > 0;
}

void TerminalHost::endSeedMode() {
  seed_.stop([this](const InputEvent& e) { deliverKey(e); });
}

bool TerminalHost::pollOnce(std::optional<Clock::duration> timeout) {
  pollfd fds[2] = {{device_.inputFd(), POLLIN, 0}, {device_.signalFd(), POLLIN, 0}};
  timespec ts{};
  timespec* tsp = nullptr;
  if (timeout) {
    const auto ns = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout).count());
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    tsp = &ts;
  }
  const int r = ppoll(fds, 2, tsp, nullptr);
  if (r <= 0) {
    // A sleep that saw no input: the polls right after it need not look again.
    if (r == 0 && (!timeout || *timeout > Clock::duration::zero())) {
      quietUntil_ = Clock::now() + kQuietSpan;
    }
    return false;  // timeout, or a signal (its byte is in the pipe)
  }
  if ((fds[1].revents & POLLIN) != 0) takeSignals();
  if (fds[0].revents != 0) readInput();
  return true;
}

void TerminalHost::readInput() {
  char buf[4096];
  const long n = device_.readSome(buf, sizeof buf);
  if (n < 0) throw HostClosed{};  // the terminal is gone: no key can ever come
  const Clock::time_point now = Clock::now();
  if (!decoder_.holding()) heldSince_ = now;
  events_.clear();
  decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), events_);
  if (decoder_.holding() && events_.size() > 0) heldSince_ = now;
  for (const InputEvent& e : events_) handle(e, now);
}

void TerminalHost::takeSignals() {
  const int bits = device_.takeSignals();
  if ((bits & TerminalDevice::kResumed) != 0) {
    // Back from a stop: the terminal was someone else's meanwhile.
    renderer_.invalidate();
    repaint_ = true;
    shownVersion_ = ~uint64_t{0};
  }
  if ((bits & (TerminalDevice::kResized | TerminalDevice::kResumed)) != 0) updateSize();
  if ((bits & TerminalDevice::kEndAsked) != 0) handle(InputEvent::of(InputEvent::Kind::Quit), Clock::now());
}

void TerminalHost::service(Clock::time_point now) {
  if (decoder_.holding() && now - heldSince_ >= kEscWait) {
    events_.clear();
    decoder_.expire(events_);
    for (const InputEvent& e : events_) handle(e, now);
  }
  if (tooSmall_) waitUntilFits();
  if (frameWanted(now) && now - lastFrame_ >= kFrameInterval) present(now, false);
}

TerminalHost::Clock::time_point TerminalHost::nextWake(Clock::time_point now) const {
  Clock::time_point wake = Clock::time_point::max();
  if (screen_->version() != shownVersion_ || cursorWanted_ != cursorShown_ || repaint_) {
    wake = std::min(wake, lastFrame_ + kFrameInterval);
  }
  if (blinking_) {
    const auto phase = (now - epoch_) / kBlinkHalfPeriod;
    wake = std::min(wake, epoch_ + (phase + 1) * kBlinkHalfPeriod);
  }
  if (decoder_.holding()) wake = std::min(wake, heldSince_ + kEscWait);
  if (quitPending_) wake = std::min(wake, quitAt_ + kQuitGrace);
  return wake;
}

void TerminalHost::waitUntil(std::optional<Clock::time_point> deadline, bool stopOnKey,
                             bool atRead) {
  delivered_ = false;
  keyArrived_ = false;
  for (;;) {
    const Clock::time_point now = Clock::now();
    service(now);
    checkQuit(atRead);
    if (stopOnKey && (delivered_ || keyArrived_)) return;
    if (deadline && now >= *deadline) return;
    Clock::time_point wake = nextWake(now);
    if (deadline) wake = std::min(wake, *deadline);
    if (wake == Clock::time_point::max()) {
      pollOnce(std::nullopt);
    } else {
      pollOnce(wake - now);
    }
  }
}

bool TerminalHost::blinkOn(Clock::time_point now) const {
  return ((now - epoch_) / kBlinkHalfPeriod) % 2 == 0;
}

bool TerminalHost::frameWanted(Clock::time_point now) {
  if (tooSmall_) return false;
  if (screen_->version() != shownVersion_) {
    blinking_ = VtRenderer::hasVisibleBlink(screen_->cells());
    return true;
  }
  return repaint_ || cursorWanted_ != cursorShown_ || (blinking_ && blinkOn(now) != shownBlink_);
}

void TerminalHost::present(Clock::time_point now, bool force) {
  if (tooSmall_) return;
  if (!frameWanted(now) && !force) return;
  const bool blink = blinkOn(now);
  const uint64_t version = screen_->version();
  frame_.clear();
  renderer_.frame(screen_->cells(), blink, cursorWanted_, frame_);
  if (!frame_.empty()) writeOut(frame_);
  if (version != shownVersion_) {
    device_.keepFinalScreen(screen_->cells(), finalRows(*screen_), options_.colors);
  }
  if (cursorWanted_.shape != CursorShape::Hidden && !shapeNoted_) {
    device_.noteCursorShapeSet();
    shapeNoted_ = true;
  }
  lastFrame_ = now;
  shownVersion_ = version;
  shownBlink_ = blink;
  cursorShown_ = cursorWanted_;
  repaint_ = false;
}

void TerminalHost::writeOut(const std::string& bytes) {
  if (!device_.write(bytes)) throw HostClosed{};
  bytesWritten_ += bytes.size();
}

void TerminalHost::checkQuit(bool atRead) {
  if (!quitPending_) return;
  // At a keyboard read the run ends exactly where a replay of its recording
  // ends; elsewhere only once the grace time is over.
  if (atRead || Clock::now() - quitAt_ >= kQuitGrace) throw HostClosed{};
}

void TerminalHost::playRefusals() {
  if (refusals_ == 0 || speaker_ == nullptr || inRefusal_) return;
  inRefusal_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{inRefusal_};
  while (refusals_ > 0) {
    --refusals_;
    // The refusal beep of the line editor: 1000 Hz then 500 Hz, a tick each.
    speaker_->tone(1000, 1);
    speaker_->tone(500, 1);
  }
}

void TerminalHost::fetchKeys(Keyboard&, bool wait) {
  checkQuit(true);
  if (wait) {
    endSeedMode();
    if (feedPasted()) return;
    waitUntil(std::nullopt, true, true);
    playRefusals();
    return;
  }
  delivered_ = false;
  feedPasted();
  const Clock::time_point now = Clock::now();
  // Straight after a sleep that saw no input there is no need to look again.
  if (now >= quietUntil_ || decoder_.holding()) pollOnce(Clock::duration::zero());
  service(Clock::now());
  checkQuit(true);
  playRefusals();
}

void TerminalHost::pace(Pace pace) {
  const Clock::time_point now = Clock::now();
  checkQuit(false);
  playRefusals();
  if (pace != Pace::SeedPoll) endSeedMode();
  switch (pace) {
    case Pace::GamePass:
    case Pace::DemoPass:
      service(now);
      waitUntil(passClock_.next(now), false);
      break;
    case Pace::SeedPoll: {
      // Each poll has its moment on a fixed schedule. Ahead of the clock,
      // sleep a tick (a key wakes it); behind it, the polls run at once. A
      // key typed meanwhile is found by the poll whose moment follows it.
      const Clock::time_point due = seed_.poll(now);
      if (!seed_.release(due, [this](const InputEvent& e) { deliverKey(e); }) && due > now &&
          !seed_.holding()) {
        waitUntil(due + kSeedTick, true);
      } else {
        service(now);
      }
      return;
    }
    case Pace::FlashFrame:
      // Every flash is shown for one frame.
      waitUntil(flashClock_.next(now), false);
      present(Clock::now(), true);
      break;
    case Pace::TallyStep:
      service(now);
      waitUntil(tallyClock_.next(now), false);
      break;
  }
}

void TerminalHost::waitAWhile(Keyboard&, std::chrono::microseconds limit) {
  const Clock::time_point now = Clock::now();
  waitUntil(now + limit, true);
}

void TerminalHost::setCursor(CursorShape shape) {
  if (shape == CursorShape::Hidden) {
    cursorWanted_ = CursorView{};
  } else {
    cursorWanted_ = CursorView{shape, screen_->row(), screen_->col()};
  }
}

int TerminalHost::finalRows(const TextScreen& screen) {
  int last = 0;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kCols; ++col) {
      const Cell& c = screen.cell(row, col);
      const bool blank = c.ch == 0 || c.ch == 32 || c.ch == 255;
      if (!blank || (c.attr & 0x70) != 0) {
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
  renderer_.setOrigin((size.rows - TextScreen::kRows) / 2, (size.cols - TextScreen::kCols) / 2);
  renderer_.invalidate();
  repaint_ = true;
}

void TerminalHost::showTooSmall(TerminalDevice::Size size) {
  std::string text = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  text += wrapped("GLIMMERDOME needs a window of at least 80 columns and 25 rows; this one has " +
                      std::to_string(size.cols) + " columns and " + std::to_string(size.rows) +
                      " rows. Please make the window larger (the game waits).",
                  std::max(size.cols, 10));
  writeOut(text);
  renderer_.invalidate();
  cursorShown_ = CursorView{};
}

void TerminalHost::waitUntilFits() {
  // The game stands still meanwhile; keys still count, and the quit key works.
  while (tooSmall_) {
    pollOnce(std::nullopt);
    if (quitPending_) throw HostClosed{};
  }
}

}  // namespace gd::term
