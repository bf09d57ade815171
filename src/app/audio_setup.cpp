// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/audio_setup.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "console/sound_clock.h"
#ifdef GLIMMER_HAVE_AUDIO
#include "frontends/audio/sdl_sound.h"
#endif

namespace gd {

void addAudioOptions(CLI::App& app, AudioSettings& settings) {
  app.add_flag("--no-audio", settings.noAudio,
               "Play without a sound device (the game keeps the same timing, in silence)");
  app.add_option("--volume", settings.volumeDb, "Sound level: the peak of the loudest tone, in dBFS, -60 to 0")
      // NaN compares false with both ends of the range, so it is refused first.
      ->check([](const std::string& text) -> std::string {
        // The validator passes on an empty return. strtod turns NaN and infinities into non-finite
        // values, which are refused here before the range check.
        return std::isfinite(std::strtod(text.c_str(), nullptr)) ? "" : "Value " + text + " is not a number";
      })
      ->check(CLI::Range(-60.0, 0.0))
      ->capture_default_str()
      ->type_name("DB");
  // IsMember admits only "on" and "off", so any value other than "on" turns the filter off.
  app.add_option_function<std::string>(
         "--speaker-filter",
         [&settings](const std::string& value) { settings.speakerFilter = value == "on"; },
         "Colour the sound like a small PC loudspeaker (default on)")
      ->check(CLI::IsMember({"on", "off"}))
      ->type_name("on|off");
}

std::unique_ptr<SoundClock> makeSoundClock(const AudioSettings& settings) {
  // With --no-audio, no device is tried.
  if (settings.noAudio) return std::make_unique<MonotonicSoundClock>();
#ifdef GLIMMER_HAVE_AUDIO  // the WebAssembly build has no sound device of its own
  std::string error;
  // When open fails it returns no clock and fills `error`, which is reported once; the run then
  // falls back to the silent clock below, which builds without audio always return.
  if (auto device = SdlSoundClock::open(settings.voice(), error)) return device;
  std::cerr << "glimmerdome: no sound device (" << error << "); playing in silence\n";
#endif
  return std::make_unique<MonotonicSoundClock>();
}

}  // namespace gd
