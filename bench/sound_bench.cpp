// SPDX-License-Identifier: GPL-3.0-or-later
// The sound path's costs: one device block rendered by the audio callback
// (it holds the lock the game's thread also takes, so it must stay short), and
// what a music string costs the game's thread to interpret and queue. And the
// voice's aliasing: the worst folded harmonic of any steady tone up to 7 kHz.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "console/sound_engine.h"
#include "frontends/audio/voice.h"
#include "support/spectrum.h"

namespace {

using namespace gd;

const char* kWipeTune =
    "MFL32O3GGAGGO4CO3GGAGGO4CO3GAGDGAGO4CO3GGADGAGFFECO4CO3GFFECDFECDFDFDFO4CO3O4CO3O2O3CO2BAAGO3"
    "CO2BAGEGFFCCCCFE";

// A 512-sample block at 48 kHz (10.7 ms of sound) of a busy tune, through the
// whole chain: band-limited square, DC blocker and speaker filter.
void BM_RenderDeviceBlock(benchmark::State& state) {
  VoiceSettings settings;
  settings.speakerFilter = state.range(0) != 0;
  VoiceRenderer voice(settings);
  std::vector<SoundEntry> entries;
  MusicState music;
  interpretMusic(kWipeTune, music, [&](const SoundEntry& e, bool) { entries.push_back(e); });
  std::vector<float> block(512);
  std::size_t next = 0;
  uint64_t step = 0;
  for (auto _ : state) {
    // Keep the voice fed, as the engine does, so every block has edges to place.
    while (voice.pending() < 64) {
      voice.add(step, entries[next]);
      step += entries[next].steps;
      next = (next + 1) % entries.size();
    }
    voice.render(block);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_RenderDeviceBlock)->Arg(0)->Arg(1)->ArgName("filter");

// The first wipe tune in background mode on the virtual clock: the parse and
// the queueing, without the waits.
void BM_PlayWipeTune(benchmark::State& state) {
  std::string music = std::string("MB") + (kWipeTune + 2);
  for (auto _ : state) {
    SoundEngine engine(std::make_unique<VirtualSoundClock>());
    engine.play(music);
    benchmark::DoNotOptimize(engine.queued());
  }
}
BENCHMARK(BM_PlayWipeTune);
// Every requested pitch from 37 Hz to 7040 Hz (the A of octave 6) in steps of
// 7 Hz, and every note of the music language up to it, as steady tones with
// the speaker filter off (the bare wave, DC blocker only): the worst
// non-harmonic component in dB below the fundamental, overall and over the
// notes, and the pitch where it was found.
void BM_WorstAlias(benchmark::State& state) {
  VoiceSettings bare;
  bare.speakerFilter = false;
  bare.rate = static_cast<int>(state.range(0));
  std::vector<int> pitches;
  for (int hz = kMinToneHz; hz <= 7040; hz += 7) pitches.push_back(hz);
  std::vector<int> notes;
  for (int octave = 0; octave <= 6; ++octave) {
    for (int semitone = 0; semitone < 12; ++semitone) {
      if (notePitch(octave, semitone) <= 7040) notes.push_back(notePitch(octave, semitone));
    }
  }
  double worst = -400, worstHz = 0, worstNote = -400, worstNoteHz = 0;
  for (auto _ : state) {
    for (int hz : pitches) {
      double dbc = test::toneAliasDbc(hz, bare, 32768);
      if (dbc > worst) worst = dbc, worstHz = hz;
    }
    for (int hz : notes) {
      double dbc = test::toneAliasDbc(hz, bare, 32768);
      if (dbc > worstNote) worstNote = dbc, worstNoteHz = hz;
    }
  }
  state.counters["worst_dBc"] = worst;
  state.counters["at_Hz"] = worstHz;
  state.counters["worst_note_dBc"] = worstNote;
  state.counters["note_Hz"] = worstNoteHz;
}
BENCHMARK(BM_WorstAlias)->Arg(48000)->Arg(44100)->ArgName("rate")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
