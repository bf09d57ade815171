// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>

#include "console/text_screen.h"
#include "frontends/picture/builtin_fonts.h"

// The page's side (page.js): the canvas, and the sleep a key wakes.
// `rects` holds `count` rectangles (x, y, width, height) of the picture to
// copy to the canvas; the rest of the canvas already shows the picture.
EM_JS(void, gd_page_show, (const uint8_t* rgba, int width, int height, const int32_t* rects, int count), {
  Module['glimmerPage'].show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                             HEAP32.subarray(rects >> 2, (rects >> 2) + count * 4));
});
// Resolves after `ms` milliseconds (below 0: never) or at the next key.
EM_ASYNC_JS(void, gd_page_sleep, (double ms), {
  await Module['glimmerPage'].sleep(ms);
});

namespace gd::web {
namespace {

WebHost* currentHost = nullptr;

// Each wake of the page costs the browser a task and a resume of the program,
// so the title screen's seed counter sleeps longer between its bursts than in
// the other front ends (a key still ends the sleep at once).
constexpr auto kPageSeedTick = std::chrono::milliseconds(100);
constexpr auto kPageSeedStall = std::chrono::milliseconds(250);

}  // namespace

WebHost::WebHost(const picture::GlyphFont& font, int passesPerSecond)
    : PacedHost(PacedOptions{.passesPerSecond = passesPerSecond,
                             .quitGrace = std::chrono::milliseconds(0),
                             .seedTick = kPageSeedTick,
                             .seedStall = kPageSeedStall}),
      presenter_(font),
      rgba_(static_cast<std::size_t>(picture::screenWidth(font)) * static_cast<std::size_t>(picture::screenHeight(font)) * 4) {
  currentHost = this;
}

void WebHost::setFont(const picture::GlyphFont& font) {
  presenter_.setFont(font);
  rgba_.resize(static_cast<std::size_t>(picture::screenWidth(font)) * static_cast<std::size_t>(picture::screenHeight(font)) * 4);
  requestRepaint();
}

WebHost::~WebHost() {
  if (currentHost == this) currentHost = nullptr;
}

WebHost* WebHost::current() { return currentHost; }

void WebHost::sleepUntil(std::optional<Clock::time_point> deadline) {
  double ms = -1;  // for ever
  if (deadline) {
    const auto left = *deadline - now();
    // A look: whatever the page had for us has already come, at the last sleep.
    if (left <= Clock::duration::zero()) return;
    // Whole milliseconds, rounded up, so the wait never ends before its deadline.
    ms = static_cast<double>((std::chrono::duration_cast<std::chrono::microseconds>(left).count() + 999) / 1000);
  }
  gd_page_sleep(ms);
}

bool WebHost::present(const TextScreen& screen, bool blinkOn, const ScreenCursor& cursor) {
  const picture::Image& image = presenter_.image();
  rects_.clear();
  for (const picture::ScreenPresenter::Rect& r : presenter_.update(screen, blinkOn, cursor)) {
    for (int row = r.y; row < r.y + r.height; ++row) {
      const std::size_t from = static_cast<std::size_t>(row) * static_cast<std::size_t>(image.pitch()) + static_cast<std::size_t>(r.x) * 3;
      const std::size_t to = (static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(r.x)) * 4;
      for (int i = 0; i < r.width; ++i) {
        rgba_[to + i * 4] = image.rgb[from + i * 3];
        rgba_[to + i * 4 + 1] = image.rgb[from + i * 3 + 1];
        rgba_[to + i * 4 + 2] = image.rgb[from + i * 3 + 2];
        rgba_[to + i * 4 + 3] = 255;
      }
    }
    rects_.insert(rects_.end(), {r.x, r.y, r.width, r.height});
  }
  if (!rects_.empty()) {
    gd_page_show(rgba_.data(), image.width, image.height, rects_.data(), static_cast<int>(rects_.size() / 4));
  }
  return presenter_.blinks(cursor);
}

bool WebHost::keyEvent(std::string_view name, Modifiers mods, bool repeat) {
  pc::Action action = mapKeyEvent(name, mods);
  action.repeat = repeat;
  deliver(action);
  return action.kind != pc::Action::Kind::None;
}

void WebHost::namedKey(std::string_view name) { deliver(mapKeyName(name)); }

void WebHost::gamepadButton(int button, bool down) {
  if (button < 0 || button >= pad::kButtons) return;
  padButton(static_cast<pad::Button>(button), down);
}

void WebHost::holdFinalScreen() {
  // As the program leaves it: an underline cursor at the print position.
  setCursor(CursorShape::Underline);
  holdUntilKey();
}

}  // namespace gd::web

// ---- Called by the page's event handlers, while the program sleeps ----

extern "C" {

// Bits of a key event's flags.
enum : int { kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kRepeat = 16 };

EMSCRIPTEN_KEEPALIVE int gd_page_key(const char* key, int flags) {
  gd::web::WebHost* host = gd::web::WebHost::current();
  const gd::web::Modifiers mods{.shift = (flags & kShift) != 0,
                                .ctrl = (flags & kCtrl) != 0,
                                .alt = (flags & kAlt) != 0,
                                .meta = (flags & kMeta) != 0};
  if (host == nullptr) return gd::web::mapKeyEvent(key, mods).kind != gd::pc::Action::Kind::None;
  return host->keyEvent(key, mods, (flags & kRepeat) != 0) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void gd_page_repaint() {
  if (gd::web::WebHost* host = gd::web::WebHost::current()) host->repaint();
}

EMSCRIPTEN_KEEPALIVE void gd_page_pad(int button, int down) {
  if (gd::web::WebHost* host = gd::web::WebHost::current()) host->gamepadButton(button, down != 0);
}

// Draws in the built-in font of this --font name from the next frame on; 0
// when there is no such font or the program is not running.
EMSCRIPTEN_KEEPALIVE int gd_page_font(const char* name) {
  gd::web::WebHost* host = gd::web::WebHost::current();
  const auto choice = gd::picture::fontNamed(name);
  if (host == nullptr || !choice) return 0;
  host->setFont(gd::picture::builtinFont(*choice));
  return 1;
}

EMSCRIPTEN_KEEPALIVE void gd_page_named_key(const char* name) {
  if (gd::web::WebHost* host = gd::web::WebHost::current()) host->namedKey(name);
}

}  // extern "C"
