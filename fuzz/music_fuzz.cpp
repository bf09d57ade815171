// SPDX-License-Identifier: GPL-3.0-or-later
// Music strings and tones through the sound engine on the virtual clock. The
// only way out besides returning is FatalError "Illegal function call"; the
// music state stays in its ranges; every queued entry is a sounding frequency
// or a rest of 1..65535 steps; the engine queues exactly what the interpreter
// hands over; and the clock never runs past the sound queued.
//
// Input: requests separated by '\n'. A request starting with '!' is a tone
// (2 bytes of frequency, 4 bytes of float ticks); any other is a music string.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/sound_engine.h"
#include "harness.h"

namespace {

using gd::MusicState;
using gd::SoundEntry;

void checkState(const MusicState& s) {
  FUZZ_CHECK(s.octave >= 0 && s.octave <= 6, std::to_string(s.octave));
  FUZZ_CHECK(s.length >= 1 && s.length <= 64, std::to_string(s.length));
  FUZZ_CHECK(s.tempo >= 32 && s.tempo <= 255, std::to_string(s.tempo));
}

std::string logLine(const SoundEntry& e) {
  return e.silent() ? "rest " + std::to_string(e.steps) : std::to_string(e.frequency) + " " + std::to_string(e.steps);
}

// Entries logged, checked one by one; returns their total steps.
uint64_t checkLog(const std::string& log, std::vector<std::string>& lines) {
  std::istringstream in(log);
  std::string line;
  uint64_t total = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    long steps = -1;
    fields >> first >> steps;
    if (first != "rest") {
      const long hz = std::stol(first);
      FUZZ_CHECK(hz >= gd::kMinToneHz && hz <= 32767, line);
    }
    FUZZ_CHECK(steps >= 1 && steps <= gd::kMaxEntrySteps, line);
    total += static_cast<uint64_t>(steps);
    lines.push_back(line);
  }
  return total;
}

void expectIllegal(const gd::FatalError& e, const char* where) {
  FUZZ_CHECK(e.message == std::string("Illegal function call in ") + where, e.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto owned = std::make_unique<gd::VirtualSoundClock>();
  gd::VirtualSoundClock& clock = *owned;
  gd::SoundEngine engine(std::move(owned));
  std::ostringstream log;
  engine.setLog(&log);
  uint64_t queuedSteps = 0;

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view request = input.substr(start, end - start);
    start = end + 1;
    log.str("");
    std::vector<std::string> lines;

    if (!request.empty() && request[0] == '!') {
      gd::fuzz::Bytes args(reinterpret_cast<const uint8_t*>(request.data()) + 1, request.size() - 1);
      const auto frequency = static_cast<int16_t>(args.u16());
      const uint32_t bits = args.u16() | (static_cast<uint32_t>(args.u16()) << 16);
      float ticks;
      std::memcpy(&ticks, &bits, sizeof ticks);
      try {
        engine.tone(frequency, ticks);
      } catch (const gd::FatalError& e) {
        expectIllegal(e, "tone");
      }
      queuedSteps += checkLog(log.str(), lines);
      FUZZ_CHECK(lines.size() <= 1, "one tone queued " + std::to_string(lines.size()) + " entries");
    } else {
      // What the interpreter hands over from the engine's music state ...
      MusicState state = engine.music();
      std::vector<std::string> handed;
      bool failed = false;
      try {
        gd::interpretMusic(request, state, [&](const SoundEntry& e, bool) {
          FUZZ_CHECK(e.steps >= 1, "an entry of no steps");
          handed.push_back(logLine(e));
        });
      } catch (const gd::FatalError& e) {
        expectIllegal(e, "play");
        failed = true;
      }
      FUZZ_CHECK(handed.size() <= 2 * request.size(), "more entries than the string can give");
      // ... is what the engine queues, with the same error and the same state after.
      bool engineFailed = false;
      try {
        engine.play(request);
      } catch (const gd::FatalError& e) {
        expectIllegal(e, "play");
        engineFailed = true;
      }
      FUZZ_CHECK(failed == engineFailed, std::string(request));
      FUZZ_CHECK(state == engine.music(), std::string(request));
      queuedSteps += checkLog(log.str(), lines);
      FUZZ_CHECK(lines == handed, std::string(request));
    }
    checkState(engine.music());
    FUZZ_CHECK(clock.now() <= queuedSteps, "the clock ran past the sound queued");
    FUZZ_CHECK(engine.queued() <= gd::SoundEngine::kQueueLimit, std::to_string(engine.queued()));
  }
  return 0;
}
