// The console: every service the game is written against, in one small
// bundle the game's routines reach through.
#pragma once
#include "console/host.h"
#include "console/keyboard.h"
#include "console/random.h"
#include "console/record_file.h"
#include "console/speaker.h"
#include "console/text_screen.h"

namespace gd {

struct Console {
  TextScreen& screen;
  Keyboard& keyboard;
  Speaker& speaker;
  Random& random;
  Drives& drives;
  Host& host;
};

// A speaker that accepts every request and plays nothing, with no clock:
// for benchmarks and fuzzing, where sound timing plays no part.
class SilentSpeaker final : public Speaker {
 public:
  void tone(int16_t, float) override {}
  void play(std::string_view) override {}
  void stopAll() override {}
};

}  // namespace gd
