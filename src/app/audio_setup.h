// SPDX-License-Identifier: GPL-3.0-or-later
// The sound side of the command line, and the sound clock each front end gets.
#pragma once
#include <memory>

#include <CLI/CLI.hpp>

#include "console/sound_clock.h"
#include "frontends/audio/voice.h"

namespace gd {

struct AudioSettings {
  bool noAudio = false;        // --no-audio: the silent clock on purpose
  double volumeDb = -12.0;     // --volume: output peak of the loudest tone, dBFS
  bool speakerFilter = true;   // --speaker-filter on|off

  // The voice these options ask for, at the default rate (a device sets its own).
  VoiceSettings voice() const {
    VoiceSettings v;
    v.levelDb = volumeDb;
    v.speakerFilter = speakerFilter;
    return v;
  }
};

void addAudioOptions(CLI::App& app, AudioSettings& settings);

// The sound clock for a run in a terminal or window: the audio device, or a
// silent clock with the same timing when there is none (said once on
// standard error, so call this before the screen is taken over).
std::unique_ptr<SoundClock> makeSoundClock(const AudioSettings& settings);

}  // namespace gd
