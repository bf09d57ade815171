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
constexpr const char* kEndedTitle = "GLIMMERDOME (ended: press a key or close the window)";

// Whole milliseconds until `wake`, rounded up so that a wait never ends before
// its deadline (which would only make the loop look again at once).
int millisecondsUntil(PacedHost::Clock::time_point wake, PacedHost::Clock::time_point now) {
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
  while (scale > 1 && (picture::Image::kWidth * scale > usable.w || picture::Image::kHeight * scale > usable.h)) --scale;
  if (scale != wanted && notice) {
    const auto size = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
    notice("scale " + std::to_string(wanted) + " (" +
           size(picture::Image::kWidth * wanted, picture::Image::kHeight * wanted) +
           ") does not fit the screen's usable " + size(usable.w, usable.h) + "; using scale " +
           std::to_string(scale) + " (" + size(picture::Image::kWidth * scale, picture::Image::kHeight * scale) + ")");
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

WindowHost::WindowHost(const picture::GlyphFont& font, const WindowOptions& options)
    : PacedHost(PacedOptions{.passesPerSecond = options.passesPerSecond,
                             .frameInterval = options.frameInterval,
                             .quitGrace = std::chrono::milliseconds(0)}),
      font_(font),
      options_(options) {}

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
                             picture::Image::kWidth * scale, picture::Image::kHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, picture::Image::kWidth, picture::Image::kHeight);
  // No vsync: the program sets its own pace, and a present must never block it.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  // Whole-number scaling of the 640x400 picture, black bars for the rest.
  SDL_RenderSetLogicalSize(renderer_, picture::Image::kWidth, picture::Image::kHeight);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  if (!createTexture()) {
    error = SDL_GetError();
    return false;
  }
  if (options_.fullscreen) toggleFullscreen();
  SDL_StartTextInput();
  showNow();
  return true;
}

bool WindowHost::createTexture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  // Sharp pixels when scaled.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                               picture::Image::kWidth, picture::Image::kHeight);
  requestRepaint();
  return texture_ != nullptr;
}

void WindowHost::sleepUntil(std::optional<Clock::time_point> deadline) {
  SDL_Event e;
  if (!deadline) {
    // A wait without end that fails would fail again at once: with no way
    // to hear from the window any more, the run ends.
    if (SDL_WaitEvent(&e) == 0) {
      close();
    } else {
      handle(e);
    }
  } else if (SDL_WaitEventTimeout(&e, millisecondsUntil(*deadline, now())) != 0) {
    handle(e);
  }
  while (SDL_PollEvent(&e) != 0) handle(e);
  if (exposed_ && texture_ != nullptr) show();  // the window lost its picture: the same one again
}

void WindowHost::close() {
  closed_ = true;
  quit();
}

void WindowHost::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      close();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close();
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
      close();
      return;
    case Kind::ToggleFullscreen:
      if (!repeat) toggleFullscreen();
      return;
    case Kind::Break:
      if (!repeat) breakKey();
      return;
    case Kind::Press:
      key(action.key, repeat);
      return;
  }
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

bool WindowHost::present(const TextScreen& screen, bool blinkOn, const ScreenCursor& cursor) {
  if (renderer_ == nullptr || texture_ == nullptr) return false;
  if (screen.version() != blinkVersion_) {
    blinking_ = picture::hasVisibleBlink(screen.cells(), font_);
    blinkVersion_ = screen.version();
  }
  // The text cursor blinks in step with the blinking text.
  picture::rasterize(screen.cells(), font_, blinkOn, blinkOn ? cursor : ScreenCursor{}, image_);
  SDL_UpdateTexture(texture_, nullptr, image_.rgb.data(), picture::Image::kPitch);
  ++rendered_;
  show();
  return blinking_ || cursor.shape != CursorShape::Hidden;
}

void WindowHost::show() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  ++presented_;
  exposed_ = false;
}

void WindowHost::holdFinalScreen() {
  if (window_ == nullptr || closed_) return;
  SDL_SetWindowTitle(window_, kEndedTitle);
  // As the program leaves it: an underline cursor at the print position.
  setCursor(CursorShape::Underline);
  holdUntilKey();
}

}  // namespace gd::window
