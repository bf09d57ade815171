// SPDX-License-Identifier: GPL-3.0-or-later
// The window front end: an SDL window showing the core's screen in the chosen
// font, at 4:3 or in square pixels (see picture/scaler.h); keys from SDL's key
// and text events. The paced host below it keeps the time. On X11 a wait
// sleeps on the connection itself and SDL fetches events only when something
// may have come (see EventGate); elsewhere it sleeps in SDL_WaitEventTimeout.
// The picture goes to the window's own surface, and a frame copies out only
// the cells whose look changed.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/paced_host.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "frontends/window/event_gate.h"
#include "frontends/picture/glyph_font.h"
#include "frontends/picture/rasterizer.h"
#include "frontends/picture/scaler.h"
#include "frontends/picture/screen_presenter.h"
#include "frontends/window/sdl_keys.h"
#include "frontends/window/x11_events.h"

struct SDL_Window;
struct SDL_Surface;
struct _SDL_GameController;
struct SDL_Rect;
union SDL_Event;

namespace gd::window {

struct WindowOptions {
  static constexpr int kDefaultSpeed = pacing::kDefaultSpeed;
  static constexpr int kDefaultScale = 2;

  int scale = kDefaultScale;  // window size in whole multiples of the picture's width
  picture::Aspect aspect = picture::Aspect::FourThree;
  int passesPerSecond = kDefaultSpeed;
  bool fullscreen = false;
  // Shortest time between two frames drawn for screen changes (0: every change
  // at the next look).
  std::chrono::microseconds frameInterval{16667};
  // Told, in one line each, what the window system did not grant as asked (a
  // smaller scale, full screen); unset: said nowhere.
  std::function<void(const std::string&)> notice;
  // A PNG picture for the window's icon (none: the window system's own).
  std::string iconPath;
};

class WindowHost final : public PacedHost {
 public:
  WindowHost(const picture::GlyphFont& font, const WindowOptions& options);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window and shows the screen (the host must be connected to its
  // machine). False, with the reason, when no window can be had (no display,
  // no renderer).
  bool open(std::string& error);

  // The signal that closed the window (see end_signals.h), or 0.
  static int endSignal();
  // The player closed the window or pressed the quit key.
  bool closedByPlayer() const { return closed_; }
  // After the program has ended by itself: keeps its last screen shown, with
  // the cursor at the print position, until a key is pressed or the window is
  // closed. The keyboard is not used any more.
  void holdFinalScreen();

  // Counts for measurements and tests: frames drawn from the cell store, the
  // cells drawn for them, and frames put on the window.
  uint64_t framesRendered() const { return rendered_; }
  uint64_t cellsRendered() const { return cellsRendered_; }
  // Gamepads open now (plugged in while the window is open, or before).
  int gamepadsOpen() const { return static_cast<int>(pads_.size()); }

 private:
  void sleepUntil(std::optional<Clock::time_point> deadline) override;
  bool present(const TextScreen& screen, bool blinkOn, const ScreenCursor& cursor) override;

  // Sleeps in SDL where the connection cannot be watched.
  void sleepInSdl(std::optional<Clock::time_point> deadline);
  bool queuedInClient() const;
  void fetchEvents();
  void handle(const SDL_Event& e);
  void hostAction(pc::Action::Kind kind, bool repeat) override;
  // Gamepads: plugged in and out, buttons, the left stick; held directions.
  void handlePad(const SDL_Event& e);
  void close();
  // Puts the whole picture on the window again, scaled to its present size.
  void show();
  // Copies image rectangles (in picture pixels) to the window and shows them.
  void showParts(const SDL_Rect* parts, int count);
  void toggleFullscreen();
  // The window's icon from options_.iconPath, where it can be read.
  void setIcon();
  // Shows `title` in the title bar for a few seconds.
  void showTitleNotice(const char* title);

  const picture::GlyphFont& font_;
  WindowOptions options_;

  SDL_Window* window_ = nullptr;
  bool videoStarted_ = false;
  bool fullscreen_ = false;
  std::optional<X11Events> x11_;
  std::optional<EventGate> gate_;

  bool lastKeyRepeat_ = false;  // the key event that a text event follows
  bool padsStarted_ = false;
  std::vector<_SDL_GameController*> pads_;
  // The focus came in the events being handled: a key-down among them is a
  // key held when the window got the focus (the window system reports it
  // then), not a press; it and its text are ignored.
  bool focusArrived_ = false;
  // Until when the title bar shows a notice (a refused full screen).
  std::optional<Clock::time_point> noticeUntil_;
  // The timeline of a watched recording as the title bar shows it.
  std::string titleStatus_;
  bool dropText_ = false;
  bool closed_ = false;

  // The whole picture, as shown; redraws only the cells whose look changed.
  picture::ScreenPresenter presenter_;
  // Where the picture goes on the window's surface, for the surface's size.
  struct Placement {
    int surfaceWidth = -1, surfaceHeight = -1;
    picture::Layout layout;
    int x = 0, y = 0;
    std::vector<picture::RowSource> rows;
  };
  const Placement& placement(int surfaceWidth, int surfaceHeight);
  Placement placement_;
  std::vector<uint8_t> blended_;  // one picture line blended from two
  SDL_Surface* surface_ = nullptr;  // the window's surface the picture was put on
  bool surfaceStale_ = true;  // the window changed size: the picture goes again whole
  bool drawnOnce_ = false;
  bool exposed_ = false;
  uint64_t rendered_ = 0;
  uint64_t cellsRendered_ = 0;
};

}  // namespace gd::window
