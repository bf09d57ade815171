// STAND-IN: no sound engine yet; every run gets the silent speaker and the
// sound log stays empty.
#include "app/audio_setup.h"

#include "console/console.h"

namespace gd {

void addAudioOptions(CLI::App& app, AudioSettings& settings) {
  app.add_flag("--no-audio", settings.noAudio, "Play without sound");
}

std::unique_ptr<Speaker> makeSpeaker(const AudioSettings&, bool, std::ostream*) {
  return std::make_unique<SilentSpeaker>();
}

void attachSpeaker(Speaker&, Keyboard&, Host&) {}

}  // namespace gd
