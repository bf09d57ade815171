// SPDX-License-Identifier: GPL-3.0-or-later
// The music macro language: the state a music string changes, the pitch and
// duration rules, and the interpreter that turns a string into sound entries.
// Pure: no clock, no queue; the sound engine decides when entries are heard.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace gd {

// The PC timer's input clock; every sounded pitch and duration derives from it.
constexpr int kTimerHz = 1193180;
// A clock tick is 65536 timer periods; a sound step is 1/32 of a tick.
constexpr int kStepsPerTick = 32;
constexpr int kTimerPeriodsPerStep = 2048;
constexpr int kMinToneHz = 37;
constexpr int kMaxEntrySteps = 65535;

// One queued sound: a requested frequency in hertz (0 for silence) lasting
// `steps` sound steps (1..65535).
struct SoundEntry {
  int frequency = 0;
  uint16_t steps = 0;
  bool silent() const { return frequency == 0; }
  bool operator==(const SoundEntry&) const = default;
};

enum class Articulation { Normal, Legato, Staccato };

// Carried from one music string to the next for the whole program run.
struct MusicState {
  bool foreground = true;
  int octave = 4;    // 0..6
  int length = 4;    // 1..64: 1 a whole note, 4 a quarter
  int tempo = 120;   // 32..255 quarter notes per minute
  Articulation articulation = Articulation::Normal;
  bool operator==(const MusicState&) const = default;
};

// The note of octave 0..6 and semitone 0..11 (from C), in whole hertz: the
// octave-6 value halved per octave below, rounded half up.
int notePitch(int octave, int semitone);

// Steps of a note or rest of length 1..64 at tempo 32..255 with `dots` dots;
// -1 when the dots take it past 65535 steps.
int noteSteps(int tempo, int length, int dots);

// The frequency a request sounds at: the timer divides its clock by a whole number.
double soundedFrequency(int frequency);

// Interprets `music` left to right from `state`, which it updates as the
// commands say. Each entry is handed to `queue` with the mode in force when it
// was reached (true = foreground). An error of the language throws FatalError
// "Illegal function call in play" at the point it is found; what came before
// it has been handed over already.
void interpretMusic(std::string_view music, MusicState& state,
                    const std::function<void(const SoundEntry&, bool foreground)>& queue);

}  // namespace gd
