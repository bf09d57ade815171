// SPDX-License-Identifier: GPL-3.0-or-later
// The music language on its own: what a string queues, what state it leaves,
// and which strings are errors.
#include <gtest/gtest.h>

#include <string>

#include "console/errors.h"
#include "console/music.h"

namespace gd {
namespace {

// The entries a string queues, as "<hertz> <steps>" or "rest <steps>", with an
// "F"/"B" prefix when the mode changes between entries (or on the first one).
std::string queuedBy(std::string_view music, MusicState& state) {
  std::string out;
  int lastMode = -1;
  interpretMusic(music, state, [&](const SoundEntry& e, bool fg) {
    if (!out.empty()) out += ", ";
    if (static_cast<int>(fg) != lastMode) out += fg ? "F:" : "B:";
    lastMode = fg;
    out += e.silent() ? "rest" : std::to_string(e.frequency);
    out += " " + std::to_string(e.steps);
  });
  return out;
}

std::string queuedBy(std::string_view music) {
  MusicState state;
  return queuedBy(music, state);
}

struct Case {
  const char* music;
  const char* queued;
};

class MusicCommand : public testing::TestWithParam<Case> {};

TEST_P(MusicCommand, QueuesItsEntries) {
  EXPECT_EQ(queuedBy(GetParam().music), GetParam().queued) << GetParam().music;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MusicCommand,
    testing::Values(
        // Pitches: octave-6 values halved per octave, halves rounded up.
        Case{"O4C", "F:1047 254, rest 36"}, Case{"O2A", "F:440 254, rest 36"},
        Case{"O3A", "F:880 254, rest 36"}, Case{"O1G", "F:196 254, rest 36"},
        Case{"O6B", "F:7902 254, rest 36"}, Case{"O0C", "F:65 254, rest 36"},
        // Sharps and flats stay inside the octave.
        Case{"C#", "F:1109 254, rest 36"}, Case{"C+", "F:1109 254, rest 36"},
        Case{"D-", "F:1109 254, rest 36"}, Case{"B-", "F:1865 254, rest 36"},
        Case{"F#", "F:1480 254, rest 36"}, Case{"E-", "F:1245 254, rest 36"},
        // Lengths: 139776 div (tempo x length), split 7/8 + 1/8.
        Case{"L16C", "F:1047 63, rest 9"}, Case{"L32C", "F:1047 31, rest 4"},
        Case{"L64C", "F:1047 15, rest 2"}, Case{"C8", "F:1047 126, rest 18"},
        Case{"L16C4", "F:1047 254, rest 36"}, Case{"L16C0", "F:1047 63, rest 9"},
        Case{"T255L64C", "F:1047 7, rest 1"}, Case{"T32L1C", "F:1047 3822, rest 546"},
        // Dots multiply by 3/2, rounded down, each.
        Case{"C.", "F:1047 381, rest 54"}, Case{"C..", "F:1047 572, rest 81"},
        Case{"T32L1C......", "F:1047 43533, rest 6219"},
        // Articulation.
        Case{"MSC", "F:1047 218, rest 72"}, Case{"MLC", "F:1047 291"},
        Case{"MLMNC", "F:1047 254, rest 36"},
        // Rests and note numbers.
        Case{"P4", "F:rest 291"}, Case{"P4.", "F:rest 436"}, Case{"P0", ""},
        Case{"MLP8", "F:rest 145"}, Case{"N0", "F:rest 291"},
        Case{"N1", "F:65 254, rest 36"}, Case{"N49", "F:1047 254, rest 36"},
        Case{"N84", "F:7902 254, rest 36"}, Case{"O1N46", "F:880 254, rest 36"},
        // Modes are marked on the entries that follow them.
        Case{"MBCMFC", "B:1047 254, rest 36, F:1047 254, rest 36"},
        // Lower case, spaces and ";" anywhere; the empty string queues nothing.
        Case{"o2 a ;", "F:440 254, rest 36"}, Case{"l 1 6 c", "F:1047 63, rest 9"},
        Case{"m b o 2 a", "B:440 254, rest 36"}, Case{"", ""}, Case{" ; ", ""},
        Case{"O00003A", "F:880 254, rest 36"}));

class MusicError : public testing::TestWithParam<const char*> {};

TEST_P(MusicError, IsAnIllegalFunctionCall) {
  try {
    queuedBy(GetParam());
    FAIL() << "no error for " << GetParam();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.message, "Illegal function call in play");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MusicError,
                         testing::Values("O3B#", "C-", "E#", "F-", "B+", "O7", "O", "OC", "L0",
                                         "L65", "T31", "T256", "P65", "P", "N85", "N", "C65",
                                         "X", "H", "MX", "M", "#", ".", "3", "C##", "<", ">",
                                         "C123456", "L000004", "T32L1C.......", "C\x07"));

TEST(Music, ErrorComesAfterTheEntriesBeforeIt) {
  MusicState state;
  std::string heard;
  EXPECT_THROW(interpretMusic("MLCDX", state,
                              [&](const SoundEntry& e, bool) { heard += std::to_string(e.frequency) + " "; }),
               FatalError);
  EXPECT_EQ(heard, "1047 1175 ");
}

TEST(Music, StateCarriesFromOneStringToTheNext) {
  MusicState state;
  queuedBy("MFL32O3GG", state);
  EXPECT_EQ(queuedBy("A", state), "F:880 31, rest 4");
  queuedBy("MBT200MSO5", state);
  EXPECT_EQ(state, (MusicState{false, 5, 32, 200, Articulation::Staccato}));
  EXPECT_EQ(queuedBy("N0", state), "B:rest 21");
}

// The game's own strings: all valid, and each leaves the state the game's
// pacing relies on.
TEST(Music, GameStringsLeaveTheirState) {
  const std::string wipe1 =
      "MFL32O3GGAGGO4CO3GGAGGO4CO3GAGDGAGO4CO3GGADGAGFFECO4CO3GFFECDFECDFDFDFO4CO3O4CO3O2O3CO2B"
      "AAGO3CO2BAGEGFFCCCCFE";
  const std::string wipe2 =
      "MFFEDDCCFFEEDDCO3FFCEEDCCDFFEEDDO4GO5CO4O4CO4BBAGFFEEGADCDO5CO4BBO5CO4GAGFEEFGADDCCCFEFEAG"
      "AO5CO4BGAEAGFEFFDO4CDBO5C";
  MusicState state;
  queuedBy("MB", state);
  EXPECT_EQ(queuedBy("MFO3C8F6A14F6C8F6A14F6C6C14C14MB", state),
            "F:523 126, rest 18, 699 169, rest 24, 880 72, rest 10, 699 169, rest 24, 523 126, "
            "rest 18, 699 169, rest 24, 880 72, rest 10, 699 169, rest 24, 523 169, rest 24, "
            "523 72, rest 10, 523 72, rest 10");
  EXPECT_EQ(state, (MusicState{false, 3, 4, 120, Articulation::Normal}));
  EXPECT_EQ(queuedBy("MBO5L16FA", state), "B:2794 63, rest 9, 3520 63, rest 9");
  queuedBy(wipe1, state);
  EXPECT_EQ(state, (MusicState{true, 2, 32, 120, Articulation::Normal}));
  // The second tune's first F is of octave 2, a thirty-second note.
  EXPECT_EQ(queuedBy(wipe2, state).substr(0, 16), "F:349 31, rest 4");
  EXPECT_EQ(state, (MusicState{true, 5, 32, 120, Articulation::Normal}));
  EXPECT_EQ(queuedBy("L64O1GEECGFO2CO1O2CO1", state).substr(0, 16), "F:196 15, rest 2");
}

TEST(Music, SoundedFrequencyFollowsTheTimerDivider) {
  EXPECT_NEAR(soundedFrequency(880), 880.58, 0.005);   // 1193180 / 1355
  EXPECT_NEAR(soundedFrequency(440), 440.125, 0.001);  // 1193180 / 2711
  EXPECT_DOUBLE_EQ(soundedFrequency(37), 1193180.0 / 32248);
  EXPECT_DOUBLE_EQ(soundedFrequency(32767), 1193180.0 / 36);
}

}  // namespace
}  // namespace gd
