// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/music.h"

#include <array>

#include "console/errors.h"

namespace gd {

namespace {

// The pitches of octave 6 from C upward, in whole hertz. notePitch halves them for lower octaves,
// so octave 5's C is (4186 + 1) >> 1 = 2093.
constexpr std::array<int, 12> kOctave6 = {4186, 4435, 4699, 4978, 5274, 5588,
                                          5920, 6272, 6645, 7040, 7459, 7902};

// 139776 = 32 steps per tick x 18.2 ticks per second x 240 seconds: a whole note
// at tempo t lasts about 240 / t seconds.
constexpr int kWholeNoteStepsAtTempo1 = 139776;
// A sixth digit fails, so a number never passes 99999 and the int that collects it cannot
// overflow.
constexpr int kMaxDigits = 5;

// Every language error comes through here and never returns, so the code after a check runs only
// on input that passed it.
[[noreturn]] void fail() { illegalFunctionCall("play"); }

// Reads a music string: spaces and ";" are skipped anywhere, lower case counts
// as upper case.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Filler is skipped first, so trailing spaces or ";" count as the end of the string.
  bool atEnd() {
    skipFiller();
    return pos_ >= text_.size();
  }
  // The next character (upper-cased), or 0 at the end, without taking it.
  char peek() {
    skipFiller();
    if (pos_ >= text_.size()) return 0;
    char c = text_[pos_];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  char take() {
    char c = peek();
    if (c != 0) ++pos_;
    return c;
  }
  // The test runs on the upper-cased peek, so callers pass upper-case characters; filler before
  // the character is skipped as well.
  bool takeIf(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // A decimal number of up to five digits, or -1 when none follows.
  int number() {
    int digits = 0;
    int value = 0;
    // peek skips filler between digits, so "1 2" reads as 12.
    while (peek() >= '0' && peek() <= '9') {
      if (++digits > kMaxDigits) fail();
      value = value * 10 + (take() - '0');
    }
    return digits == 0 ? -1 : value;
  }
  int requiredNumber() {
    int n = number();
    if (n < 0) fail();
    return n;
  }
  // Each dot counted here makes noteSteps multiply the duration by 3/2 once.
  int dots() {
    int n = 0;
    while (takeIf('.')) ++n;
    return n;
  }

 private:
  void skipFiller() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == ';')) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

int inRange(int n, int low, int high) {
  if (n < low || n > high) fail();
  return n;
}

// Semitone of a note letter from C, before any sharp or flat.
int letterSemitone(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    default: return 11;  // 'B'
  }
}

// Commands run left to right and write to the shared state at once, so any changes made before a
// failure stay in it.
class Interpreter {
 public:
  Interpreter(MusicState& state, const std::function<void(const SoundEntry&, bool)>& queue)
      : s_(state), queue_(queue) {}

  void run(std::string_view music) {
    Reader in(music);
    while (!in.atEnd()) {
      char c = in.take();
      switch (c) {
        case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G':
          note(in, c);
          break;
        case 'O': s_.octave = inRange(in.requiredNumber(), 0, 6); break;
        case 'L': s_.length = inRange(in.requiredNumber(), 1, 64); break;
        case 'T': s_.tempo = inRange(in.requiredNumber(), 32, 255); break;
        case 'P': {
          int n = inRange(in.requiredNumber(), 0, 64);
          int dots = in.dots();
          // A pause of zero length queues nothing.
          if (n > 0) rest(n, dots);  // P0 does nothing
          break;
        }
        case 'N': {
          int n = inRange(in.requiredNumber(), 0, 84);
          int dots = in.dots();
          if (n == 0) {
            rest(s_.length, dots);
          } else {
            // Notes are numbered from 1, so N37 gives (36 / 12, 36 % 12): octave 3, semitone 0.
            sound(notePitch((n - 1) / 12, (n - 1) % 12), s_.length, dots);
          }
          break;
        }
        // At the end of the string take() returns 0, and the default case fails.
        case 'M': modeCommand(in.take()); break;
        default: fail();
      }
    }
  }

 private:
  void note(Reader& in, char letter) {
    int semitone = letterSemitone(letter);
    // Both '#' and '+' raise the note a semitone.
    if (in.takeIf('#') || in.takeIf('+')) {
      // No E# or B#: a sharp stays inside the octave and on a black key.
      if (letter == 'E' || letter == 'B') fail();
      ++semitone;
    } else if (in.takeIf('-')) {
      if (letter == 'C' || letter == 'F') fail();
      --semitone;
    }
    int length = in.number();
    // A missing or zero length falls back to the current L, and a given length applies to this
    // note only.
    if (length < 0 || length == 0) length = s_.length;
    inRange(length, 1, 64);
    sound(notePitch(s_.octave, semitone), length, in.dots());
  }

  void modeCommand(char c) {
    switch (c) {
      case 'F': s_.foreground = true; break;
      case 'B': s_.foreground = false; break;
      case 'N': s_.articulation = Articulation::Normal; break;
      case 'L': s_.articulation = Articulation::Legato; break;
      case 'S': s_.articulation = Articulation::Staccato; break;
      default: fail();
    }
  }

  int duration(int length, int dots) {
    int steps = noteSteps(s_.tempo, length, dots);
    if (steps < 0) fail();
    return steps;
  }

  // Staccato splits 100 steps into 75 sounding and 25 silent. Legato keeps the full duration
  // sounding with no gap.
  void sound(int frequency, int length, int dots) {
    int d = duration(length, dots);
    if (d == 0) return;
    int on = d;
    int off = 0;
    switch (s_.articulation) {
      case Articulation::Normal: on = d * 7 / 8; off = d / 8; break;
      case Articulation::Staccato: on = d * 3 / 4; off = d / 4; break;
      case Articulation::Legato: break;
    }
    // The split drops a step or two of the whole duration (291 becomes 254 + 36).
    if (on == 0) on = 1;
    emit(frequency, on);
    if (off > 0) emit(0, off);
  }

  void rest(int length, int dots) {
    int d = duration(length, dots);
    if (d > 0) emit(0, d);
  }

  void emit(int frequency, int steps) {
    // The cast keeps every value, because noteSteps reports anything past 65535 as -1 and
    // duration() fails on that. The mode in force when the entry is reached goes with it.
    queue_(SoundEntry{frequency, static_cast<uint16_t>(steps)}, s_.foreground);
  }

  MusicState& s_;
  // Only a reference is kept, so the Interpreter must not outlive the function object that
  // interpretMusic receives.
  const std::function<void(const SoundEntry&, bool)>& queue_;
};

}  // namespace

int notePitch(int octave, int semitone) {
  int value = kOctave6[static_cast<std::size_t>(semitone)];
  int shift = 6 - octave;
  if (shift == 0) return value;
  // Octave 0 shifts by 6: (4186 + 32) >> 6 = 65.
  return (value + (1 << (shift - 1))) >> shift;  // halves round up
}

int noteSteps(int tempo, int length, int dots) {
  // At tempo 120 and length 4 the result is 139776 / 480 = 291. One dot gives 291 * 3 / 2 = 436,
  // truncated after each dot.
  int steps = kWholeNoteStepsAtTempo1 / (tempo * length);
  for (int i = 0; i < dots; ++i) {
    steps = steps * 3 / 2;
    if (steps > kMaxEntrySteps) return -1;
  }
  return steps;
}

double soundedFrequency(int frequency) {
  // A request for 440 gives a divider of 1193180 / 440 = 2711, which sounds at about 440.125 Hz.
  int divider = kTimerHz / frequency;
  return static_cast<double>(kTimerHz) / divider;
}

void interpretMusic(std::string_view music, MusicState& state,
                    const std::function<void(const SoundEntry&, bool foreground)>& queue) {
  Interpreter(state, queue).run(music);
}

}  // namespace gd
