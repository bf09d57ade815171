// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/end_signals.h"
#include "console/errors.h"
#include "frontends/picture/png_file.h"
#include "frontends/window/x11_fullscreen.h"

namespace gd::window {

using picture::Image;

namespace {

constexpr const char* kTitle = "GLIMMERDOME";
constexpr const char* kEndedTitle = "GLIMMERDOME (ended: press a key or close the window)";
constexpr const char* kNoFullscreenTitle = "GLIMMERDOME (no full screen: the window system does not offer it)";
// How long the title bar shows a notice.
constexpr auto kTitleNoticeTime = std::chrono::seconds(4);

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
picture::Layout fittingLayout(const picture::GlyphFont& font, picture::Aspect aspect, int wanted,
                              const std::function<void(const std::string&)>& notice) {
  const auto at = [&](int scale) {
    return picture::layoutAt(picture::screenWidth(font), picture::screenHeight(font), aspect, scale);
  };
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return at(wanted);
  int scale = wanted;
  while (scale > 1 && (at(scale).width > usable.w || at(scale).height > usable.h)) --scale;
  if (scale != wanted && notice) {
    const auto size = [](const picture::Layout& l) { return std::to_string(l.width) + "x" + std::to_string(l.height); };
    notice("scale " + std::to_string(wanted) + " (" + size(at(wanted)) + ") does not fit the screen's usable " +
           std::to_string(usable.w) + "x" + std::to_string(usable.h) + "; using scale " + std::to_string(scale) +
           " (" + size(at(scale)) + ")");
  }
  return at(scale);
}

// SDL reads gamepads only when it fetches events, which on X11 happens when
// the X connection has something; while a gamepad is plugged in the window
// looks this often.
constexpr auto kPadPoll = std::chrono::milliseconds(10);
// The left stick steps past half its travel and lets go below a quarter.
constexpr int kStickOn = 16384;
constexpr int kStickOff = 8192;

// SIGTERM, SIGHUP and SIGINT end the run in order, as closing the window does
// (the wait wakes on the quit event).
void pushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);  // as SDL's own handler does
}

void installEndSignals() { end_signals::catchAll({.notify = pushQuit}); }

}  // namespace

int WindowHost::endSignal() { return end_signals::asked(); }

WindowHost::WindowHost(const picture::GlyphFont& font, const WindowOptions& options)
    : PacedHost(PacedOptions{.passesPerSecond = options.passesPerSecond,
                             .frameInterval = options.frameInterval,
                             .quitGrace = std::chrono::milliseconds(0)}),
      font_(font),
      options_(options),
      presenter_(font) {}

WindowHost::~WindowHost() {
  for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
  if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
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
  // Gamepads are welcome, not needed: without them the keyboard plays. Those
  // already plugged in come as events, as later ones do.
  padsStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  installEndSignals();
  const picture::Layout layout = fittingLayout(font_, options_.aspect, std::max(1, options_.scale), options_.notice);
  // Made full screen only once it exists, when the window system can do it.
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, layout.width, layout.height,
                             SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  const picture::Layout smallest = picture::layoutAt(picture::screenWidth(font_), picture::screenHeight(font_),
                                                     options_.aspect, 1);
  SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
  setIcon();
  x11_ = X11Events::of(window_);
  if (x11_) {
    if (auto timing = x11_->keyRepeat()) setPadRepeat(*timing);
    gate_.emplace(x11_->fd());
    // The X server's own shared-memory images: a frame sends only the cells
    // that changed, where a GL surface would draw the whole window again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (SDL_GetWindowSurface(window_) == nullptr) {
    error = SDL_GetError();
    return false;
  }
  if (options_.fullscreen) toggleFullscreen();
  SDL_StartTextInput();
  showNow();
  return true;
}

void WindowHost::sleepUntil(std::optional<Clock::time_point> deadline) {
  if (noticeUntil_ && now() >= *noticeUntil_) {
    SDL_SetWindowTitle(window_, kTitle);
    titleStatus_.clear();  // the timeline shown again at the next frame
    if (gate_) gate_->touch();
    noticeUntil_.reset();
  }
  if (noticeUntil_) deadline = deadline ? std::min(*deadline, *noticeUntil_) : *noticeUntil_;
  const bool padsIn = !pads_.empty();
  if (padsIn) {
    const Clock::time_point soon = now() + kPadPoll;
    if (!deadline || soon < *deadline) deadline = soon;
  }
  if (!gate_) {
    sleepInSdl(deadline);
  } else if (queuedInClient() || gate_->wait(deadline, now()) || queuedInClient() || padsIn) {
    // The second look catches a quit that a signal pushed during the wait.
    fetchEvents();
  }
  focusArrived_ = false;
  if (exposed_) show();  // the window lost its picture: the same one again
}

void WindowHost::sleepInSdl(std::optional<Clock::time_point> deadline) {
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
}

// Events pushed into SDL's queue (a signal's quit) or held by the X library:
// they no longer show on the connection.
bool WindowHost::queuedInClient() const {
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || x11_->queued();
}

void WindowHost::fetchEvents() {
  SDL_PumpEvents();
  gate_->fetched(now());
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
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
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          surfaceStale_ = true;
          exposed_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focusArrived_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          exposed_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      // An input method may answer a key on a connection of its own, which
      // only a fetch hears: the next look fetches.
      if (gate_) gate_->touch();
      lastKeyRepeat_ = e.key.repeat != 0;
      dropText_ = focusArrived_;
      if (!focusArrived_) {
        pc::Action action = mapKeyDown(e.key.keysym.sym, e.key.keysym.mod);
        action.repeat = lastKeyRepeat_;
        deliver(action);
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      handlePad(e);
      break;
    case SDL_TEXTINPUT:
      // SDL sends the text of a key right after its key event.
      if (std::exchange(dropText_, false)) {
        lastKeyRepeat_ = false;
        break;
      }
      for (uint8_t code : mapText(e.text.text)) {
        deliver(pc::Action::press(Key::ch(code), lastKeyRepeat_));
      }
      lastKeyRepeat_ = false;
      break;
    default:
      break;
  }
}

void WindowHost::handlePad(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(c);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (auto it = pads_.begin(); it != pads_.end(); ++it) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
          SDL_GameControllerClose(*it);
          pads_.erase(it);
          break;
        }
      }
      if (pads_.empty()) {
        for (auto b : {pad::Button::Left, pad::Button::Right, pad::Button::Up, pad::Button::Down}) {
          padButton(b, false);
        }
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      // The game controller's buttons the game reads; the others do nothing.
      static constexpr std::pair<Uint8, pad::Button> kButtons[] = {
          {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad::Button::Left},
          {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad::Button::Right},
          {SDL_CONTROLLER_BUTTON_DPAD_UP, pad::Button::Up},
          {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad::Button::Down},
          {SDL_CONTROLLER_BUTTON_A, pad::Button::A},
          {SDL_CONTROLLER_BUTTON_B, pad::Button::B},
          {SDL_CONTROLLER_BUTTON_START, pad::Button::Start},
          {SDL_CONTROLLER_BUTTON_BACK, pad::Button::Back},
      };
      for (const auto& [sdl, button] : kButtons) {
        if (e.cbutton.button == sdl) padButton(button, e.type == SDL_CONTROLLERBUTTONDOWN);
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      // The left stick across steps, up and down (SDL's y grows downwards)
      // steps a typed line's letter.
      const bool across = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
      if (!across && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
      const pad::Button less = across ? pad::Button::Left : pad::Button::Up;
      const pad::Button more = across ? pad::Button::Right : pad::Button::Down;
      if (e.caxis.value <= -kStickOn) {
        padButton(less, true);
      } else if (e.caxis.value >= kStickOn) {
        padButton(more, true);
      } else if (e.caxis.value > -kStickOff && e.caxis.value < kStickOff) {
        padButton(less, false);
        padButton(more, false);
      }
      break;
    }
    default:
      break;
  }
}

void WindowHost::hostAction(pc::Action::Kind kind, bool repeat) {
  if (kind == pc::Action::Kind::Quit) close();
  if (kind == pc::Action::Kind::ToggleFullscreen && !repeat) toggleFullscreen();
}

void WindowHost::toggleFullscreen() {
  if (window_ == nullptr) return;
  const bool want = !fullscreen_;
  if (want && !fullscreenAvailable(window_)) {
    // Asked for all the same, SDL would draw for the screen's size in a
    // window that keeps its own.
    if (options_.notice) options_.notice("no full screen: no window manager offers it; staying in the window");
    showTitleNotice(kNoFullscreenTitle);
    return;
  }
  const int failed = SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (gate_) gate_->touch();  // the window system's answers may wait unfetched
  if (failed != 0 && want) {
    if (options_.notice) options_.notice(std::string("no full screen: ") + SDL_GetError());
    showTitleNotice(kNoFullscreenTitle);
  }
  if (failed == 0) {
    fullscreen_ = want;
    surfaceStale_ = true;
    exposed_ = true;
  }
}

void WindowHost::setIcon() {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  if (options_.iconPath.empty() || !picture::readPngRgba(options_.iconPath, width, height, rgba)) return;
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void WindowHost::showTitleNotice(const char* title) {
  // Standard error is rarely seen when the game was started from a menu.
  SDL_SetWindowTitle(window_, title);
  if (gate_) gate_->touch();
  noticeUntil_ = now() + kTitleNoticeTime;
}

bool WindowHost::present(const TextScreen& screen, bool blinkOn, const ScreenCursor& cursor) {
  if (window_ == nullptr) return false;
  // A watched recording's timeline, in the title bar (a stand-in for a strip
  // under the picture).
  if (timelineShown() != titleStatus_ && !noticeUntil_) {
    titleStatus_ = timelineShown();
    std::string title = kTitle;
    if (!titleStatus_.empty()) title += "  ";
    for (char c : titleStatus_) title += cp437::toUtf8(static_cast<uint8_t>(c));
    SDL_SetWindowTitle(window_, title.c_str());
  }
  const bool whole = !drawnOnce_;
  std::vector<SDL_Rect> parts;
  for (const picture::ScreenPresenter::Rect& r : presenter_.update(screen, blinkOn, cursor)) {
    parts.push_back(SDL_Rect{r.x, r.y, r.width, r.height});
    cellsRendered_ += static_cast<uint64_t>(r.width / font_.width());
  }
  drawnOnce_ = true;
  ++rendered_;
  if (whole || surfaceStale_ || exposed_) {
    show();
  } else if (!parts.empty()) {
    showParts(parts.data(), static_cast<int>(parts.size()));
  }
  return presenter_.blinks(cursor);
}

namespace {

template <int Bytes>
void storePixel(uint8_t* p, uint32_t pixel) {
  if constexpr (Bytes == 4) {
    std::memcpy(p, &pixel, 4);
  } else if constexpr (Bytes == 2) {
    const auto v = static_cast<uint16_t>(pixel);
    std::memcpy(p, &v, 2);
  } else if constexpr (Bytes == 3) {
    // SDL's three-byte pixels are the value's bytes in memory order.
    if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
      p[0] = static_cast<uint8_t>(pixel);
      p[1] = static_cast<uint8_t>(pixel >> 8);
      p[2] = static_cast<uint8_t>(pixel >> 16);
    } else {
      p[0] = static_cast<uint8_t>(pixel >> 16);
      p[1] = static_cast<uint8_t>(pixel >> 8);
      p[2] = static_cast<uint8_t>(pixel);
    }
  } else {
    *p = static_cast<uint8_t>(pixel);
  }
}

// One window line from one picture line: window pixels [x0, x1) of a picture
// placed at `left` and scaled by `scale`. The picture holds few colours in
// long runs, so each run's colour is mapped once.
template <int Bytes>
void copyLine(const uint8_t* source, int left, int scale, int x0, int x1, const SDL_PixelFormat* format,
              uint8_t* line) {
  const uint8_t* src = source + static_cast<std::ptrdiff_t>((x0 - left) / scale) * 3;
  int repeat = (x0 - left) % scale;
  uint8_t r = src[0], g = src[1], b = src[2];
  uint32_t pixel = SDL_MapRGB(format, r, g, b);
  uint8_t* dst = line + static_cast<std::ptrdiff_t>(x0) * Bytes;
  for (int x = x0; x < x1; ++x, dst += Bytes) {
    storePixel<Bytes>(dst, pixel);
    if (++repeat < scale) continue;
    repeat = 0;
    src += 3;
    if (x + 1 < x1 && (src[0] != r || src[1] != g || src[2] != b)) {
      r = src[0];
      g = src[1];
      b = src[2];
      pixel = SDL_MapRGB(format, r, g, b);
    }
  }
}

}  // namespace

const WindowHost::Placement& WindowHost::placement(int surfaceWidth, int surfaceHeight) {
  Placement& p = placement_;
  if (p.surfaceWidth == surfaceWidth && p.surfaceHeight == surfaceHeight) return p;
  // The largest whole scale that fits (at least 1), centred, black bars around it.
  p.surfaceWidth = surfaceWidth;
  p.surfaceHeight = surfaceHeight;
  p.layout = picture::fittingLayout(picture::screenWidth(font_), picture::screenHeight(font_), options_.aspect,
                                    surfaceWidth, surfaceHeight);
  p.x = (surfaceWidth - p.layout.width) / 2;
  p.y = (surfaceHeight - p.layout.height) / 2;
  p.rows = picture::rowPlan(picture::screenHeight(font_), p.layout);
  return p;
}

namespace {

// Copies `part` of the picture (in picture pixels) onto the surface at the
// placement, clipped to the surface; the window rectangle it covered, if any.
// `blended` holds a picture line made from two where the row plan blends.
template <typename Placement>
std::optional<SDL_Rect> copyScaled(const Image& image, const SDL_Rect& part, SDL_Surface* surface,
                                   const Placement& at, std::vector<uint8_t>& blended) {
  const int s = at.layout.scale;
  const int x0 = std::max(0, at.x + part.x * s);
  const int x1 = std::min(surface->w, at.x + (part.x + part.w) * s);
  // The output rows whose sources touch the part's rows.
  const int rows = static_cast<int>(at.rows.size());
  int first = 0;
  while (first < rows && at.rows[static_cast<std::size_t>(first)].lower < part.y) ++first;
  int last = first;
  while (last < rows && at.rows[static_cast<std::size_t>(last)].upper < part.y + part.h) ++last;
  const int y0 = std::max(0, at.y + first);
  const int y1 = std::min(surface->h, at.y + last);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  const int bytes = surface->format->BytesPerPixel;
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  const std::size_t pitch = static_cast<std::size_t>(image.pitch());
  // The picture columns the window columns [x0, x1) show.
  const std::size_t c0 = static_cast<std::size_t>((x0 - at.x) / s) * 3;
  const std::size_t c1 = static_cast<std::size_t>((x1 - 1 - at.x) / s + 1) * 3;
  blended.resize(pitch);
  picture::RowSource lastSource{-1, -1, 0};
  for (int y = y0; y < y1; ++y) {
    uint8_t* line = pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    const picture::RowSource& from = at.rows[static_cast<std::size_t>(y - at.y)];
    if (from.upper == lastSource.upper && from.lower == lastSource.lower &&
        from.lowerWeight == lastSource.lowerWeight) {
      // The same picture line again: a copy of the window line above.
      std::memcpy(line + static_cast<std::ptrdiff_t>(x0) * bytes,
                  line - surface->pitch + static_cast<std::ptrdiff_t>(x0) * bytes,
                  static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(bytes));
      continue;
    }
    lastSource = from;
    const uint8_t* source = image.rgb.data() + static_cast<std::size_t>(from.upper) * pitch;
    if (from.lowerWeight != 0) {
      const uint8_t* lower = image.rgb.data() + static_cast<std::size_t>(from.lower) * pitch;
      const int w = from.lowerWeight;
      for (std::size_t i = c0; i < c1; ++i) {
        blended[i] = static_cast<uint8_t>((source[i] * (256 - w) + lower[i] * w + 128) >> 8);
      }
      source = blended.data();
    }
    switch (bytes) {
      case 4:
        copyLine<4>(source, at.x, s, x0, x1, surface->format, line);
        break;
      case 3:
        copyLine<3>(source, at.x, s, x0, x1, surface->format, line);
        break;
      case 2:
        copyLine<2>(source, at.x, s, x0, x1, surface->format, line);
        break;
      default:
        copyLine<1>(source, at.x, s, x0, x1, surface->format, line);
        break;
    }
  }
  return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void WindowHost::showParts(const SDL_Rect* parts, int count) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (surface != surface_) {
    show();
    return;
  }
  const Placement& at = placement(surface->w, surface->h);
  std::vector<SDL_Rect> shown;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  for (int i = 0; i < count; ++i) {
    if (auto r = copyScaled(presenter_.image(), parts[i], surface, at, blended_)) shown.push_back(*r);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!shown.empty()) SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
  if (gate_) gate_->touch();  // the update waits for the server's answer, reading its events
}

void WindowHost::show() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const Placement& at = placement(surface->w, surface->h);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  copyScaled(presenter_.image(), SDL_Rect{0, 0, presenter_.image().width, presenter_.image().height}, surface, at, blended_);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
  if (gate_) gate_->touch();
  surface_ = surface;
  surfaceStale_ = false;
  exposed_ = false;
}

void WindowHost::holdFinalScreen() {
  if (window_ == nullptr || closed_) return;
  noticeUntil_.reset();
  SDL_SetWindowTitle(window_, kEndedTitle);
  if (gate_) gate_->touch();
  // As the program leaves it: an underline cursor at the print position.
  setCursor(CursorShape::Underline);
  holdUntilKey();
}

}  // namespace gd::window
