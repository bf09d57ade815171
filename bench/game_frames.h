// SPDX-License-Identifier: GPL-3.0-or-later
// The frames a terminal shows while a key script plays: the program runs
// headless on a virtual clock (a pass of the loop, a seed poll, a flash frame
// and a tally step take the time they take in a terminal; a key the game
// waits for comes a second later), and at each 60 Hz frame moment where the
// screen or the visible blink phase changed, the cells and the phase are
// kept. Shared by the benchmarks that count what drawing them costs.
#pragma once
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/machine.h"
#include "console/pacing.h"
#include "frontends/headless/headless_host.h"
#include "console/key_script.h"
#include "frontends/terminal/vt_renderer.h"
#include "session/session.h"
#include "support/test_console.h"

namespace gd::bench {

struct Frame {
  TextScreen::Cells cells;
  bool blinkOn = true;
};

class FrameTap final : public Host {
 public:
  using us = std::chrono::microseconds;
  static constexpr us kFrame{16667};
  static constexpr us kBlinkHalf{250000};

  void connect(Console& console) override { screen_ = &console.screen; }
  // Reached when the script has run out: the run ends.
  void fetchKeys(Keyboard&, bool) override { throw HostClosed{}; }
  void pace(Pace p) override {
    switch (p) {
      case Pace::SeedPoll: advance(pacing::kSeedPollPeriod); break;
      case Pace::GamePass:
      case Pace::DemoPass: advance(us(1000000 / pacing::kDefaultSpeed)); break;
      case Pace::FlashFrame: advance(pacing::kFlashFrame); break;
      case Pace::TallyStep: advance(pacing::kTallyStep); break;
    }
  }
  void waitAWhile(Keyboard&, std::chrono::microseconds limit) override { advance(limit); }

  std::vector<Frame> frames;
  us elapsed() const { return now_; }

 private:
  void advance(us d) {
    const us end = now_ + d;
    while (nextFrame_ <= end) {
      capture(nextFrame_);
      nextFrame_ += kFrame;
    }
    now_ = end;
  }
  void capture(us at) {
    const bool blinkOn = (at / kBlinkHalf) % 2 == 0;
    const bool changed = screen_->version() != shownVersion_;
    if (changed) blinking_ = term::VtRenderer::hasVisibleBlink(screen_->cells());
    if (!changed && !(blinking_ && blinkOn != shownBlink_)) return;
    frames.push_back(Frame{screen_->cells(), blinkOn});
    shownVersion_ = screen_->version();
    shownBlink_ = blinkOn;
  }

  const TextScreen* screen_ = nullptr;
  us now_{0};
  us nextFrame_{0};
  uint64_t shownVersion_ = ~uint64_t{0};
  bool shownBlink_ = true;
  bool blinking_ = false;
};

// A longer game than the test scripts play: from the title screen into play,
// then a player's pace for about six minutes (a step to one side, a shot, a
// step back, a shot, some seconds apart), until the script runs out.
inline std::string longGameScript() {
  std::string s = "key Space\ntype a\nkey Enter\nkey G\nidle 1\nkey N\nkey Space\nkey N\nkey Space\n";
  for (int i = 0; i < 90; ++i) s += "key L\nidle 20\nkey F\nidle 40\nkey R\nidle 20\nkey F\nidle 40\n";
  return s;
}

// Plays a key script and returns its frames.
inline std::vector<Frame> gameFrames(std::istream& in) {
  FrameTap tap;
  test::SilentSpeaker speaker;
  headless::ScriptPlayer player(keyscript::parseScript(in));
  MachineOptions options = test::standInSpeaker(speaker);
  options.keyboard.queueLimit = 15;
  options.keyboard.player = &player;
  Machine machine(tap, std::move(options));
  test::TempDir a, b;
  machine.drives().map('A', a.path);
  machine.drives().map('B', b.path);
  Game game(machine.console());
  try {
    runProgram(game);
  } catch (const HostClosed&) {
  }
  return std::move(tap.frames);
}

inline std::vector<Frame> gameFrames(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return gameFrames(in);
}

}  // namespace gd::bench
