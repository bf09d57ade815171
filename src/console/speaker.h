// SPDX-License-Identifier: GPL-3.0-or-later
// The one square-wave voice. The game queues tones and music strings through
// this interface; how (and whether) they are heard is up to the implementation
// behind it.
#pragma once
#include <cstdint>
#include <string_view>

namespace gd {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // frequency 37..32767 Hz, ticks 0..65535 clock ticks (fractions allowed).
  virtual void tone(int16_t frequency, float ticks) = 0;
  // Interprets a music string (octave, length, tempo, notes, MF/MB ...).
  virtual void play(std::string_view music) = 0;
  // Ctrl+Break: silence at once and empty the queue; mode and music state stay.
  virtual void stopAll() = 0;
  // Program end: silence and empty the queue.
  virtual void shutdown() { stopAll(); }
};

}  // namespace gd
