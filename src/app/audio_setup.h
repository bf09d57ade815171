// The sound side of the command line, and the speaker each front end gets.
#pragma once
#include <memory>
#include <ostream>

#include <CLI/CLI.hpp>

#include "console/speaker.h"

namespace gd {

class Keyboard;
class Host;

struct AudioSettings {
  bool noAudio = false;        // --no-audio: the silent clock on purpose
  double volumeDb = -12.0;     // --volume: output peak of the loudest tone, dBFS
  bool speakerFilter = true;   // --speaker-filter on|off
};

void addAudioOptions(CLI::App& app, AudioSettings& settings);

// The speaker for a run. Headless runs get a deterministic virtual clock and
// write every queued entry to soundLog (if given); other runs get the audio
// device, or a silent clock with the same timing when there is none (said
// once on standard error, so call this before the screen is taken over).
std::unique_ptr<Speaker> makeSpeaker(const AudioSettings& settings, bool headless,
                                     std::ostream* soundLog);

// Called once the keyboard and host exist (the speaker's waits watch for a
// break and keep input alive).
void attachSpeaker(Speaker& speaker, Keyboard& keyboard, Host& host);

}  // namespace gd
