// SPDX-License-Identifier: GPL-3.0-or-later
// The window host on SDL's dummy video driver: key events pushed into SDL's
// queue must reach the keyboard as PC keys, held keys must not pile up, the
// window's close must end the run, and the screen is drawn only when it changed.
#include <gtest/gtest.h>

#include <functional>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "console/errors.h"
#include "console/keyboard.h"
#include "console/machine.h"
#include "console/text_screen.h"
#include "frontends/picture/builtin_fonts.h"
#include "frontends/window/window_host.h"
#include "support/test_console.h"

namespace gd::window {
using namespace gd::picture;
namespace {

using namespace std::chrono_literals;

const GlyphFont& installedFont() { return builtinFont(kDefaultFont); }

void pushKey(SDL_Keycode sym, uint16_t mods = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mods;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A letter key as SDL reports it: the key event, then its text.
void pushLetter(char c, bool repeat = false) {
  pushKey(static_cast<SDL_Keycode>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c), KMOD_NONE, repeat);
  const char text[2] = {c, 0};
  pushText(text);
}

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    options.frameInterval = 0us;
    host = std::make_unique<WindowHost>(installedFont(), options);
    MachineOptions o = test::standInSpeaker(speaker);
    o.keyboard.queueLimit = kPcKeyQueue;
    machine = std::make_unique<Machine>(*host, std::move(o));
    keyboard = &machine->keyboard();
    std::string error;
    ASSERT_TRUE(host->open(error)) << error;
  }
  void TearDown() override {
    machine.reset();
    host.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  test::RecordingSpeaker speaker;
  WindowOptions options;
  std::unique_ptr<WindowHost> host;
  std::unique_ptr<Machine> machine;
  Keyboard* keyboard = nullptr;
  TextScreen& screen() { return machine->screen(); }
};

TEST_F(WindowHostTest, KeysReachTheKeyboardAsPcKeyStrings) {
  pushKey(SDLK_UP);
  pushLetter('b');
  pushKey(SDLK_END, KMOD_LCTRL);
  pushText("é");
  pushKey(SDLK_RETURN);
  EXPECT_EQ(keyboard->poll(), std::string("\0H", 2));
  EXPECT_EQ(keyboard->poll(), "b");
  EXPECT_EQ(keyboard->poll(), std::string("\0u", 2));
  EXPECT_EQ(keyboard->poll(), "\x82");
  EXPECT_EQ(keyboard->poll(), "\r");
  EXPECT_EQ(keyboard->poll(), "");
}

TEST_F(WindowHostTest, HeldKeysDoNotPileUp) {
  pushKey(SDLK_RIGHT);
  for (int i = 0; i < 5; ++i) pushKey(SDLK_RIGHT, KMOD_NONE, true);
  pushLetter('L');
  for (int i = 0; i < 5; ++i) pushLetter('L', true);
  host->fetchKeys(*keyboard, false);
  EXPECT_EQ(keyboard->queued(), 2u);  // the first Right and the first L
  EXPECT_EQ(keyboard->poll(), std::string("\0M", 2));
  EXPECT_EQ(keyboard->poll(), "L");
  // Once the queue is empty a repeat counts again, one at a time (at the
  // next look, a moment after the last).
  pushKey(SDLK_RIGHT, KMOD_NONE, true);
  pushKey(SDLK_RIGHT, KMOD_NONE, true);
  std::this_thread::sleep_for(2ms);
  EXPECT_EQ(keyboard->poll(), std::string("\0M", 2));
  EXPECT_EQ(keyboard->poll(), "");
}

void pushFocusGained() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A key held when the window gets the focus comes with it as a key-down: it
// is no press (F12 held must not quit); keys pressed after it count.
TEST_F(WindowHostTest, KeyDownsArrivingWithTheFocusAreIgnored) {
  pushFocusGained();
  pushLetter('L');
  pushKey(SDLK_F12);
  EXPECT_EQ(keyboard->poll(), "");
  pushLetter('R');
  EXPECT_EQ(keyboard->poll(), "R");
}

// The fixture's queue is the product's kPcKeyQueue: the PC holds 15 keys.
TEST_F(WindowHostTest, QueueHoldsFifteenKeys) {
  for (char c = 'a'; c < 'a' + 20; ++c) pushLetter(c);
  host->fetchKeys(*keyboard, false);
  EXPECT_EQ(keyboard->queued(), 15u);
  std::string typed;
  for (std::string k = keyboard->poll(); !k.empty(); k = keyboard->poll()) typed += k;
  EXPECT_EQ(typed, "abcdefghijklmno");
}

TEST_F(WindowHostTest, CtrlCIsABreak) {
  pushKey(SDLK_c, KMOD_LCTRL);
  host->fetchKeys(*keyboard, false);
  EXPECT_TRUE(keyboard->breakPending());
  EXPECT_EQ(keyboard->queued(), 0u);
  ASSERT_FALSE(speaker.calls.empty());
  EXPECT_EQ(speaker.calls.back(), "stop");
}

TEST_F(WindowHostTest, KeysPressedDuringAPaceAreKept) {
  pushLetter('x');
  host->pace(Pace::FlashFrame);
  EXPECT_EQ(keyboard->queued(), 1u);
  EXPECT_EQ(keyboard->poll(), "x");
}

// A gamepad (SDL's virtual one) plugged in while the window is open: each
// button types what the game is asking for, the d-pad and the stick step,
// and unplugging it is noticed.
// SDL's virtual gamepad with every button and axis; its index.
int attachVirtualPad() {
  // The dummy video driver's window never has the focus, without which SDL
  // keeps a gamepad's events from the program.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.name = "test pad";
  return SDL_JoystickAttachVirtualEx(&desc);
}

TEST_F(WindowHostTest, AGamepadPlays) {
  const int index = attachVirtualPad();
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  // The host's looks at its input: until `done`, a bounded number of them.
  const auto lookUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 100 && !done(); ++i) host->waitAWhile(*keyboard, 5ms);
    return done();
  };
  ASSERT_TRUE(lookUntil([&] { return host->gamepadsOpen() == 1; })) << "the gamepad was not opened";
  // What the game's polls in play read while a button is pressed, then after
  // it is let go (nothing).
  const auto polled = [&]() {
    std::string k;
    for (int i = 0; i < 100 && k.empty(); ++i) {
      std::this_thread::sleep_for(2ms);
      k = keyboard->poll();
    }
    return k;
  };
  const auto tap = [&](SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(stick, button, 1);
    const std::string k = polled();
    SDL_JoystickSetVirtualButton(stick, button, 0);
    host->waitAWhile(*keyboard, 20ms);
    return k + keyboard->poll();
  };
  EXPECT_EQ(tap(SDL_CONTROLLER_BUTTON_A), "F");
  EXPECT_EQ(tap(SDL_CONTROLLER_BUTTON_START), "*");
  EXPECT_EQ(tap(SDL_CONTROLLER_BUTTON_BACK), "@");
  EXPECT_EQ(tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT), std::string("\0K", 2));
  EXPECT_EQ(tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), std::string("\0M", 2));
  // Held, a direction repeats as a held key does (after the repeat delay).
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  EXPECT_EQ(polled(), std::string("\0M", 2));
  std::string again;
  for (int i = 0; i < 1000 && again.empty(); ++i) {
    std::this_thread::sleep_for(5ms);
    again = keyboard->poll();
  }
  EXPECT_EQ(again, std::string("\0M", 2)) << "no repeat";
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
  host->waitAWhile(*keyboard, 20ms);
  keyboard->poll();  // a repeat that came before the release was seen
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  EXPECT_EQ(polled(), std::string("\0K", 2));
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
  host->waitAWhile(*keyboard, 20ms);
  EXPECT_EQ(keyboard->poll(), "");

  // At a question the game waits for one key.
  const struct {
    SDL_GameControllerButton button;
    const char* key;
  } answers[] = {{SDL_CONTROLLER_BUTTON_A, "Y"}, {SDL_CONTROLLER_BUTTON_B, "N"}, {SDL_CONTROLLER_BUTTON_START, " "}};
  for (const auto& a : answers) {
    SDL_JoystickSetVirtualButton(stick, a.button, 1);
    EXPECT_EQ(keyboard->waitKey(), a.key);
    SDL_JoystickSetVirtualButton(stick, a.button, 0);
    host->waitAWhile(*keyboard, 20ms);
    EXPECT_EQ(keyboard->poll(), "");
  }

  SDL_JoystickClose(stick);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  EXPECT_TRUE(lookUntil([&] { return host->gamepadsOpen() == 0; })) << "unplugging was not noticed";
}

// The game's typed answers with the pad alone: the drive letter, a name, and
// the G that plays again. Up/Down (d-pad or stick) step the letter under the
// cursor, Right moves on, A or Start is Enter. The presses come from another
// thread while the line editor waits, as a player's would.
TEST_F(WindowHostTest, AGamepadTypesALine) {
  const int index = attachVirtualPad();
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  for (int i = 0; i < 100 && host->gamepadsOpen() != 1; ++i) host->waitAWhile(*keyboard, 5ms);
  ASSERT_EQ(host->gamepadsOpen(), 1) << "the gamepad was not opened";

  constexpr int kStickUp = -1;  // a step that pushes the stick up instead of a button
  const auto up = SDL_CONTROLLER_BUTTON_DPAD_UP, down = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
  const struct {
    const char* prompt;
    std::vector<int> presses;
    const char* typed;
  } cases[] = {
      {"Drive", {up, up, SDL_CONTROLLER_BUTTON_A}, "B"},
      {"Name", {up, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kStickUp, kStickUp, SDL_CONTROLLER_BUTTON_A}, "AB"},
      {"Again", {down, up, up, up, up, up, up, SDL_CONTROLLER_BUTTON_START}, "G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prompt);
    std::atomic<bool> answered{false};
    std::thread player([&] {
      const auto press = [&](int step, bool on) {
        if (step == kStickUp) {
          SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, on ? -32768 : 0);
        } else {
          SDL_JoystickSetVirtualButton(stick, step, on ? 1 : 0);
        }
      };
      // Each press and each gap is long enough for the host to look on a busy machine.
      for (int step : c.presses) {
        press(step, true);
        std::this_thread::sleep_for(150ms);
        press(step, false);
        std::this_thread::sleep_for(150ms);
      }
      // A line that is never answered ends the run rather than the test's time.
      for (int i = 0; i < 500 && !answered; ++i) std::this_thread::sleep_for(10ms);
      if (!answered) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
      }
    });
    std::string typed;
    try {
      typed = keyboard->readLine(c.prompt);
    } catch (const HostClosed&) {
      typed = "(no answer)";
    }
    answered = true;
    player.join();
    EXPECT_EQ(typed, c.typed);
  }
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheRun) {
  const struct {
    const char* how;
    void (*push)();
  } cases[] = {
      {"close button", [] {
         SDL_Event e{};
         e.type = SDL_WINDOWEVENT;
         e.window.event = SDL_WINDOWEVENT_CLOSE;
         SDL_PushEvent(&e);
       }},
      {"quit event", [] {
         SDL_Event e{};
         e.type = SDL_QUIT;
         SDL_PushEvent(&e);
       }},
      {"F12", [] { pushKey(SDLK_F12); }},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    c.push();
    EXPECT_THROW(host->fetchKeys(*keyboard, true), HostClosed) << c.how;
    EXPECT_TRUE(host->closedByPlayer()) << c.how;
    EXPECT_THROW(host->pace(Pace::GamePass), HostClosed) << c.how;
    EXPECT_THROW(host->waitAWhile(*keyboard, 1ms), HostClosed) << c.how;
  }
}

TEST_F(WindowHostTest, DrawsOnlyWhenTheScreenChanges) {
  const uint64_t first = host->framesRendered();
  EXPECT_GE(first, 1u);  // the window opens showing the screen
  for (int i = 0; i < 3; ++i) host->fetchKeys(*keyboard, false);
  EXPECT_EQ(host->framesRendered(), first);
  screen().locate(5, 5);
  screen().print("HELLO");
  std::this_thread::sleep_for(2ms);  // polls look again only a moment apart
  host->fetchKeys(*keyboard, false);
  EXPECT_EQ(host->framesRendered(), first + 1);
  std::this_thread::sleep_for(2ms);
  host->fetchKeys(*keyboard, false);
  EXPECT_EQ(host->framesRendered(), first + 1);
  // Nothing blinks: a wait longer than a blink phase draws nothing.
  host->waitAWhile(*keyboard, 300ms);
  EXPECT_EQ(host->framesRendered(), first + 1);
  // A blinking character is drawn again when the phase turns.
  screen().setColor(16 + 15, 0);
  screen().print("*");
  host->waitAWhile(*keyboard, 300ms);
  EXPECT_GE(host->framesRendered(), first + 3);
}

// The window shows exactly the whole screen's picture, in one blink phase or
// the other, after every frame, though a frame draws only the cells that
// changed: text, colours, blinking cells, the cursor, and a window that grew.
TEST_F(WindowHostTest, TheWindowAlwaysShowsTheWholeScreen) {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; window == nullptr && id < 10000; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  CursorMark cursor;  // as the host was told it
  const auto setCursor = [&](CursorShape shape) {
    host->setCursor(shape);
    cursor = shape == CursorShape::Hidden ? CursorMark{} : CursorMark{shape, screen().row(), screen().col()};
  };
  // Which phases the window's picture matches: bit 0 on, bit 1 off.
  const auto shownPhases = [&]() {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    const Layout layout = fittingLayout(screenWidth(installedFont()), screenHeight(installedFont()),
                                        options.aspect, surface->w, surface->h);
    const int left = (surface->w - layout.width) / 2;
    const int top = (surface->h - layout.height) / 2;
    int phases = 0;
    for (const bool on : {true, false}) {
      Image picture;
      rasterize(screen().cells(), installedFont(), on, on ? cursor : CursorMark{}, picture);
      const Image expected = scaled(picture, layout);
      bool same = true;
      for (int y = 0; same && y < surface->h; ++y) {
        for (int x = 0; same && x < surface->w; ++x) {
          Uint32 pixel = 0;
          std::memcpy(&pixel, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch +
                                  x * surface->format->BytesPerPixel,
                      surface->format->BytesPerPixel);
          Rgb got;
          SDL_GetRGB(pixel, surface->format, &got.r, &got.g, &got.b);
          const int px = x - left;
          const int py = y - top;
          const bool inside = px >= 0 && py >= 0 && px < expected.width && py < expected.height;
          same = got == (inside ? expected.at(px, py) : Rgb{});
        }
      }
      if (same) phases |= on ? 1 : 2;
    }
    return phases;
  };
  const auto step = [&](const char* what) {
    std::this_thread::sleep_for(2ms);  // polls look again only a moment apart
    host->fetchKeys(*keyboard, false);
    EXPECT_NE(shownPhases(), 0) << what;
  };
  step("the first frame");
  screen().locate(3, 10);
  screen().print("HELLO");
  step("text");
  screen().locate(3, 10);
  screen().setColor(14, 1);
  screen().print("HELLO");
  step("the same text in other colours");
  screen().setColor(16 + 12, 0);
  screen().locate(10, 40);
  screen().print("BLINK");
  step("blinking text");
  setCursor(CursorShape::Underline);
  step("a cursor");
  screen().setColor(7, 0);
  screen().locate(20, 5);
  setCursor(CursorShape::Block);
  step("the cursor moved and changed shape");
  // The phases turn every 250 ms: over a second, each is shown whole.
  int seen = 0;
  for (int i = 0; i < 8; ++i) {
    host->waitAWhile(*keyboard, 125ms);
    const int phases = shownPhases();
    EXPECT_NE(phases, 0) << "blinking, look " << i;
    seen |= phases == 3 ? 0 : phases;
  }
  EXPECT_EQ(seen, 3) << "both blink phases shown";
  setCursor(CursorShape::Hidden);
  step("the cursor hidden");
  SDL_SetWindowSize(window, screenWidth(installedFont()) * 2 + 100, screenWidth(installedFont()) * 3 / 2 + 60);
  step("the window grew: twice the size, centred");
  screen().locate(24, 70);
  screen().print("END");
  step("text in the larger window");
}

// A scale too large for the screen is reduced, and the reduction is told.
TEST(WindowHostOpen, AReducedScaleIsTold) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // a 1024x768 screen
  for (int scale : {1, 3}) {
    WindowOptions options;
    options.scale = scale;
    std::vector<std::string> notices;
    options.notice = [&notices](const std::string& text) { notices.push_back(text); };
    WindowHost host(installedFont(), options);
    test::SilentSpeaker speaker;
    Machine machine(host, test::standInSpeaker(speaker));
    std::string error;
    ASSERT_TRUE(host.open(error)) << error;
    if (scale == 1) {
      EXPECT_TRUE(notices.empty());
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0],
                "scale 3 (2160x1620) does not fit the screen's usable 1024x768; using scale 1 (720x540)");
    }
  }
  unsetenv("SDL_VIDEODRIVER");
}

TEST(WindowHostOpen, NoDisplayIsReported) {
  const struct {
    const char* driver;   // SDL_VIDEODRIVER, or null for none
    const char* display;  // DISPLAY, or null for none
    const char* message;
  } cases[] = {
      {"no-such-driver", nullptr, ""},
      {nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
  };
  const auto set = [](const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  };
  const char* display = std::getenv("DISPLAY");
  const std::string savedDisplay = display != nullptr ? display : "";
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedWayland = wayland != nullptr ? wayland : "";
  for (const auto& c : cases) {
    set("SDL_VIDEODRIVER", c.driver);
    set("DISPLAY", c.display);
    unsetenv("WAYLAND_DISPLAY");
    WindowHost host(installedFont(), WindowOptions{});
    std::string error;
    EXPECT_FALSE(host.open(error)) << (c.driver ? c.driver : "(no driver)");
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  unsetenv("SDL_VIDEODRIVER");
  set("DISPLAY", display != nullptr ? savedDisplay.c_str() : nullptr);
  set("WAYLAND_DISPLAY", wayland != nullptr ? savedWayland.c_str() : nullptr);
}

}  // namespace
}  // namespace gd::window
