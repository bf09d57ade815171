#include "frontends/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include "console/errors.h"
#include "frontends/window/x11_fullscreen.h"

namespace gd::window {
namespace {

constexpr const char* kTitle = "GLIMMERDOME";
// Polls of the keyboard this close after a look at the window's events (or a
// sleep that watched them) need not look again: the title screen's seed
// counter polls thousands of times a second.
constexpr auto kQuietSpan = std::chrono::milliseconds(1);
constexpr const char* kEndedTitle = "GLIMMERDOME (ended: press a key or close the window)";

// Whole milliseconds until `wake`, rounded up so that a wait never ends before
// its deadline (which would only make the loop look again at once).
int millisecondsUntil(WindowHost::Clock::time_point wake, WindowHost::Clock::time_point now) {
  if (wake <= now) return 0;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now).count();
  const long long ms = (ns + 999'999) / 1'000'000;
  return static_cast<int>(std::min<long long>(ms, 1'000'000));
}

// The largest scale, up to the one asked for, whose window fits the display;
// a smaller one is told, with the reason.
int fittingScale(int wanted, const std::function<void(const std::string&)>& notice) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return wanted;
  int scale = wanted;
  while (scale > 1 && (Image::kWidth * scale > usable.w || Image::kHeight * scale > usable.h)) --scale;
  if (scale != wanted && notice) {
    const auto size = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
    notice("scale " + std::to_string(wanted) + " (" +
           size(Image::kWidth * wanted, Image::kHeight * wanted) +
           ") does not fit the screen's usable " + size(usable.w, usable.h) + "; using scale " +
           std::to_string(scale) + " (" + size(Image::kWidth * scale, Image::kHeight * scale) + ")");
  }
  return scale;
}

volatile sig_atomic_t endSignal = 0;

// SIGTERM, SIGHUP and SIGINT end the run in order, as closing the window does
// (the wait wakes on the quit event); a second one ends it at once.
void onEndSignal(int sig) {
  if (endSignal != 0) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  endSignal = sig;
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);  // as SDL's own handler does
}

void installEndSignals() {
  struct sigaction sa {};
  sa.sa_handler = onEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

}  // namespace

int WindowHost::endSignal() { return window::endSignal; }

WindowHost::WindowHost(const GlyphFont& font, const WindowOptions& options)
    : font_(font),
      options_(options),
      passClock_(std::chrono::nanoseconds(1'000'000'000LL / std::max(1, options.passesPerSecond))),
      flashClock_(kFlashFrame),
      tallyClock_(kTallyStep),
      epoch_(Clock::now()) {}

WindowHost::~WindowHost() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  // Only our own part of SDL: the sound device may still be open.
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowHost::open(std::string& error) {
  // Left to itself SDL would fall back to an invisible off-screen "window",
  // and the game would wait for keys that can never come. Unless a driver is
  // asked for by name, only the displays the session announces are tried.
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (requested == nullptr || *requested == '\0') {
    std::string drivers;
    if (const char* x = std::getenv("DISPLAY"); x != nullptr && *x != '\0') drivers = "x11";
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w != nullptr && *w != '\0') {
      drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    if (drivers.empty()) {
      error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  videoStarted_ = true;
  installEndSignals();
  const int scale = fittingScale(std::max(1, options_.scale), options_.notice);
  // Made full screen only once it exists, when the window system can do it.
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             Image::kWidth * scale, Image::kHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, Image::kWidth, Image::kHeight);
  // No vsync: the program sets its own pace, and a present must never block it.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  // Whole-number scaling of the 640x400 picture, black bars for the rest.
  SDL_RenderSetLogicalSize(renderer_, Image::kWidth, Image::kHeight);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  if (!createTexture()) {
    error = SDL_GetError();
    return false;
  }
  if (options_.fullscreen) toggleFullscreen();
  SDL_StartTextInput();
  refresh(Clock::now(), true);
  return true;
}

bool WindowHost::createTexture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  // Sharp pixels when scaled.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                               Image::kWidth, Image::kHeight);
  drawn_ = false;
  return texture_ != nullptr;
}

void WindowHost::connect(Console& console) {
  screen_ = &console.screen;
  keyboard_ = &console.keyboard;
}

void WindowHost::drainEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) handle(e);
  lastLook_ = Clock::now();
  throwIfClosed();
}

bool WindowHost::lookIfDue() {
  if (Clock::now() - lastLook_ < kQuietSpan) return false;
  drainEvents();
  return true;
}

void WindowHost::throwIfClosed() const {
  if (closed_ && !holding_) throw HostClosed{};
}

void WindowHost::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          exposed_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      // Every texture is gone; the next refresh draws into a new one.
      createTexture();
      exposed_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      exposed_ = true;
      break;
    case SDL_KEYDOWN:
      lastKeyRepeat_ = e.key.repeat != 0;
      deliver(mapKeyDown(e.key.keysym.sym, e.key.keysym.mod), lastKeyRepeat_);
      break;
    case SDL_TEXTINPUT:
      // SDL sends the text of a key right after its key event.
      for (uint8_t code : mapText(e.text.text)) {
        deliver(KeyAction{KeyAction::Kind::Press, Key::ch(code)}, lastKeyRepeat_);
      }
      lastKeyRepeat_ = false;
      break;
    default:
      break;
  }
}

void WindowHost::deliver(const KeyAction& action, bool repeat) {
  using Kind = KeyAction::Kind;
  switch (action.kind) {
    case Kind::None:
      return;
    case Kind::Quit:
      closed_ = true;
      return;
    case Kind::ToggleFullscreen:
      if (!repeat) toggleFullscreen();
      return;
    case Kind::Press:
    case Kind::Break:
      break;
  }
  if (holding_) {
    if (!repeat) delivered_ = true;  // any key dismisses the final screen
    return;
  }
  if (keyboard_ == nullptr) return;
  if (action.kind == Kind::Break) {
    if (repeat) return;
    // Silences the speaker at once, whatever the game is doing.
    keyboard_->pressBreak();
    delivered_ = true;
    return;
  }
  if (seed_.hold(HeldKey{action, repeat}, Clock::now())) {
    delivered_ = true;  // a key came: the seed counter's sleep ends
    return;
  }
  // A held key must not pile up: the game takes one key per pass and the
  // keyboard repeats faster, so a repeat is dropped while a key still waits.
  if (repeat && keyboard_->queued() > 0) return;
  if (keyboard_->press(action.key)) delivered_ = true;  // false: the queue is full
}

void WindowHost::endSeedMode() {
  seed_.stop([this](const HeldKey& k) { deliver(k.action, k.repeat); });
}

void WindowHost::toggleFullscreen() {
  if (window_ == nullptr) return;
  const bool want = !fullscreen_;
  if (want && !fullscreenAvailable(window_)) {
    // Asked for all the same, SDL would draw for the screen's size in a
    // window that keeps its own.
    if (options_.notice) options_.notice("no full screen: no window manager offers it; staying in the window");
    return;
  }
  if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
    fullscreen_ = want;
    exposed_ = true;
  }
}

bool WindowHost::blinkOn(Clock::time_point now) const {
  return ((now - epoch_) / kBlinkHalfPeriod) % 2 == 0;
}

CursorMark WindowHost::cursorShown(Clock::time_point now) const {
  // The text cursor blinks in step with the blinking text.
  return blinkOn(now) ? cursorWanted_ : CursorMark{};
}

void WindowHost::refresh(Clock::time_point now, bool force) {
  if (renderer_ == nullptr || texture_ == nullptr) return;
  const uint64_t version = screen_->version();
  const bool changed = !drawn_ || version != shownVersion_;
  if (changed) blinking_ = hasVisibleBlink(screen_->cells(), font_);
  const bool blink = blinkOn(now);
  const CursorMark cursor = cursorShown(now);
  const bool stale = changed || cursor != cursorDrawn_ || (blinking_ && blink != shownBlink_);
  if (stale && (force || now - lastFrame_ >= options_.frameInterval)) {
    rasterize(screen_->cells(), font_, blink, cursor, image_);
    SDL_UpdateTexture(texture_, nullptr, image_.rgb.data(), Image::kPitch);
    ++rendered_;
    drawn_ = true;
    shownVersion_ = version;
    shownBlink_ = blink;
    cursorDrawn_ = cursor;
    lastFrame_ = now;
    present();
  } else if (exposed_) {
    present();  // the window lost its picture: the same one again
  }
}

void WindowHost::present() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  ++presented_;
  exposed_ = false;
}

WindowHost::Clock::time_point WindowHost::nextWake(Clock::time_point now) const {
  Clock::time_point wake = Clock::time_point::max();
  if (texture_ == nullptr) return wake;  // nothing can be drawn
  if (!drawn_ || screen_->version() != shownVersion_ || exposed_ ||
      cursorShown(now) != cursorDrawn_) {
    wake = std::min(wake, lastFrame_ + options_.frameInterval);
  }
  if (blinking_ || cursorWanted_.shape != CursorShape::Hidden) {
    const auto phase = (now - epoch_) / kBlinkHalfPeriod;
    wake = std::min(wake, epoch_ + (phase + 1) * kBlinkHalfPeriod);
  }
  return wake;
}

void WindowHost::waitUntil(std::optional<Clock::time_point> deadline, bool stopOnKey) {
  for (;;) {
    drainEvents();
    const Clock::time_point now = Clock::now();
    refresh(now, false);
    if (stopOnKey && delivered_) return;
    if (closed_) return;  // only while holding the final screen
    if (deadline && now >= *deadline) return;
    Clock::time_point wake = nextWake(now);
    if (deadline) wake = std::min(wake, *deadline);
    SDL_Event e;
    if (wake == Clock::time_point::max()) {
      // A wait without end that fails would fail again at once: with no way
      // to hear from the window any more, the run ends.
      if (SDL_WaitEvent(&e) == 0) {
        closed_ = true;
      } else {
        handle(e);
      }
    } else if (SDL_WaitEventTimeout(&e, millisecondsUntil(wake, now)) != 0) {
      handle(e);
    }
  }
}

void WindowHost::fetchKeys(Keyboard&, bool wait) {
  delivered_ = false;
  if (wait) {
    endSeedMode();
    if (delivered_) return;  // a held key is the one waited for
    waitUntil(std::nullopt, true);
    return;
  }
  if (lookIfDue()) refresh(Clock::now(), false);
}

void WindowHost::pace(Pace pace) {
  lookIfDue();
  const Clock::time_point now = Clock::now();
  if (pace != Pace::SeedPoll) endSeedMode();
  switch (pace) {
    case Pace::GamePass:
    case Pace::DemoPass:
      waitUntil(passClock_.next(now), false);
      break;
    case Pace::SeedPoll: {
      // Each poll has its moment on a fixed schedule. Ahead of it, sleep a
      // tick (a key ends the wait); behind it, the polls run at once.
      const Clock::time_point due = seed_.poll(now);
      if (!seed_.release(due, [this](const HeldKey& k) { deliver(k.action, k.repeat); }) &&
          due > now && !seed_.holding()) {
        delivered_ = false;
        waitUntil(due + pacing::kSeedTick, true);
      }
      break;
    }
    case Pace::FlashFrame:
      // Every flash is put on the window and held for its moment.
      waitUntil(flashClock_.next(now), false);
      refresh(Clock::now(), true);
      break;
    case Pace::TallyStep:
      waitUntil(tallyClock_.next(now), false);
      refresh(Clock::now(), true);
      break;
  }
}

void WindowHost::waitAWhile(Keyboard&, std::chrono::microseconds limit) {
  delivered_ = false;
  waitUntil(Clock::now() + limit, true);
}

void WindowHost::setCursor(CursorShape shape) {
  if (shape == CursorShape::Hidden) {
    cursorWanted_ = CursorMark{};
  } else {
    cursorWanted_ = CursorMark{shape, screen_->row(), screen_->col()};
  }
}

void WindowHost::holdFinalScreen() {
  if (window_ == nullptr || closed_) return;
  holding_ = true;
  keyboard_ = nullptr;
  SDL_SetWindowTitle(window_, kEndedTitle);
  // As the program leaves it: an underline cursor at the print position.
  setCursor(CursorShape::Underline);
  delivered_ = false;
  waitUntil(std::nullopt, true);
}

}  // namespace gd::window
