// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's front end: the core's screen drawn into the page's canvas
// with the same built-in glyphs and palette as the window, keys from the page's
// key events and on-screen keys. The paced host below it keeps the time; every
// wait gives the browser back its thread until a key or the deadline (the
// program is suspended and resumed around it), so an idle tab does no work.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/paced_host.h"
#include "frontends/picture/glyph_font.h"
#include "frontends/picture/rasterizer.h"
#include "frontends/picture/screen_presenter.h"
#include "frontends/web/web_keys.h"

namespace gd::web {

class WebHost final : public PacedHost {
 public:
  WebHost(const picture::GlyphFont& font, int passesPerSecond);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // The page's host while it exists (the page's key events reach it), or null.
  static WebHost* current();

  // A keydown event of the page; true when it is a PC key, so the page keeps
  // the browser from acting on it too.
  bool keyEvent(std::string_view key, Modifiers mods, bool repeat);
  // An on-screen key, by its key-script name.
  void namedKey(std::string_view name);
  // A gamepad button (pad::Button's number) went down or up.
  void gamepadButton(int button, bool down);

  // Draws in this font from the next frame on (the picture changes size).
  void setFont(const picture::GlyphFont& font);

  // Shows the screen now (the page has just been laid out).
  void show() { showNow(); }
  // The canvas lost its picture: the whole screen is drawn at the next frame.
  void repaint() {
    presenter_.forget();
    requestRepaint();
  }
  // After the program has ended: keeps its last screen, with the cursor at the
  // print position, until a key.
  void holdFinalScreen();

 private:
  void sleepUntil(std::optional<Clock::time_point> deadline) override;
  bool present(const TextScreen& screen, bool blinkOn, const ScreenCursor& cursor) override;

  picture::ScreenPresenter presenter_;
  std::vector<uint8_t> rgba_;
  std::vector<int32_t> rects_;  // x, y, width, height of each part copied to the canvas
};

}  // namespace gd::web
