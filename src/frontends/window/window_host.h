// The window front end: an SDL window showing the core's screen through the
// 8x16 font, scaled by whole steps and kept in proportion; keys from SDL's key
// and text events; the program's time (a fixed period per pass, frames at most
// 60 times a second, blinking at about 2 Hz). Every wait sleeps in
// SDL_WaitEventTimeout until an event or the next deadline.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/host.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "frontends/window/glyph_font.h"
#include "frontends/window/rasterizer.h"
#include "frontends/window/sdl_keys.h"
#include "console/pacing.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace gd::window {

struct WindowOptions {
  static constexpr int kDefaultSpeed = pacing::kDefaultSpeed;
  static constexpr int kDefaultScale = 2;

  int scale = kDefaultScale;  // window size in whole multiples of 640x400
  int passesPerSecond = kDefaultSpeed;
  bool fullscreen = false;
  // Shortest time between two frames drawn for screen changes (0: every change
  // at the next look).
  std::chrono::microseconds frameInterval{16667};
  // Told, in one line each, what the window system did not grant as asked (a
  // smaller scale, full screen); unset: said nowhere.
  std::function<void(const std::string&)> notice;
};

class WindowHost final : public Host {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr auto kBlinkHalfPeriod = std::chrono::milliseconds(250);
  static constexpr auto kFlashFrame = pacing::kFlashFrame;
  static constexpr auto kTallyStep = pacing::kTallyStep;

  WindowHost(const GlyphFont& font, const WindowOptions& options);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void connect(Console& console) override;
  // Opens the window and shows the screen (the host must be connected to its
  // machine). False, with the reason, when no window can be had (no display,
  // no renderer).
  bool open(std::string& error);

  void fetchKeys(Keyboard& keyboard, bool wait) override;
  void pace(Pace pace) override;
  void waitAWhile(Keyboard& keyboard, std::chrono::microseconds limit) override;
  void setCursor(CursorShape shape) override;

  // The signal (SIGTERM, SIGHUP, SIGINT) that closed the window, or 0.
  static int endSignal();
  // The player closed the window or pressed the quit key.
  bool closedByPlayer() const { return closed_; }
  // After the program has ended by itself: keeps its last screen shown, with
  // the cursor at the print position, until a key is pressed or the window is
  // closed. The keyboard is not used any more.
  void holdFinalScreen();

  // Counts for measurements and tests: pictures drawn from the cell store, and
  // frames put on the window.
  uint64_t framesRendered() const { return rendered_; }
  uint64_t framesPresented() const { return presented_; }

 private:
  void drainEvents();
  // Looks at the events unless that was done less than a moment ago; true
  // when it looked.
  bool lookIfDue();
  void handle(const SDL_Event& e);
  void deliver(const KeyAction& action, bool repeat);
  void endSeedMode();
  void throwIfClosed() const;
  // Sleeps until the deadline (none: for ever) or, with stopOnKey, until a key
  // or a break has reached the keyboard since delivered_ was last cleared;
  // frames and blinking go on meanwhile.
  void waitUntil(std::optional<Clock::time_point> deadline, bool stopOnKey);
  Clock::time_point nextWake(Clock::time_point now) const;
  bool blinkOn(Clock::time_point now) const;
  CursorMark cursorShown(Clock::time_point now) const;
  // Draws the screen when it changed (at most once a frame interval unless
  // forced) and puts it on the window; shows the last picture again after an
  // expose.
  void refresh(Clock::time_point now, bool force);
  void present();
  bool createTexture();
  void toggleFullscreen();

  const TextScreen* screen_ = nullptr;
  const GlyphFont& font_;
  WindowOptions options_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool videoStarted_ = false;
  bool fullscreen_ = false;

  Keyboard* keyboard_ = nullptr;
  bool lastKeyRepeat_ = false;   // the key event that a text event follows
  bool delivered_ = false;
  bool closed_ = false;
  bool holding_ = false;

  PassClock passClock_;
  PassClock flashClock_;
  PassClock tallyClock_;
  struct HeldKey {
    KeyAction action;
    bool repeat;
  };
  SeedPacer<HeldKey> seed_;

  Clock::time_point epoch_;
  Clock::time_point lastLook_{};
  Clock::time_point lastFrame_{};
  Image image_;
  bool drawn_ = false;
  uint64_t shownVersion_ = 0;
  bool shownBlink_ = true;
  bool blinking_ = false;  // some cell blinks visibly
  CursorMark cursorWanted_{};
  CursorMark cursorDrawn_{};
  bool exposed_ = false;
  uint64_t rendered_ = 0;
  uint64_t presented_ = 0;
};

}  // namespace gd::window
