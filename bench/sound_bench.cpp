// The sound path's costs: one device block rendered by the audio callback
// (it holds the lock the game's thread also takes, so it must stay short), and
// what a music string costs the game's thread to interpret and queue.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "console/sound_engine.h"
#include "frontends/audio/voice.h"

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

}  // namespace
BENCHMARK_MAIN();
