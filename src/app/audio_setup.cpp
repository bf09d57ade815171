#include "app/audio_setup.h"

#include <iostream>
#include <string>

#include "console/sound_clock.h"
#include "console/sound_engine.h"
#include "frontends/audio/sdl_sound.h"

namespace gd {

void addAudioOptions(CLI::App& app, AudioSettings& settings) {
  app.add_flag("--no-audio", settings.noAudio,
               "Play without a sound device (the game keeps the same timing, in silence)");
  app.add_option("--volume", settings.volumeDb, "Sound level in dBFS, -60 to 0")
      ->check(CLI::Range(-60.0, 0.0))
      ->capture_default_str()
      ->type_name("DB");
  app.add_option_function<std::string>(
         "--speaker-filter",
         [&settings](const std::string& value) { settings.speakerFilter = value == "on"; },
         "Colour the sound like a small PC loudspeaker (default on)")
      ->check(CLI::IsMember({"on", "off"}))
      ->type_name("on|off");
}

namespace {

std::unique_ptr<SoundClock> deviceClock(const AudioSettings& settings) {
  if (settings.noAudio) return std::make_unique<MonotonicSoundClock>();
  VoiceSettings voice;
  voice.levelDb = settings.volumeDb;
  voice.speakerFilter = settings.speakerFilter;
  std::string error;
  if (auto device = SdlSoundClock::open(voice, error)) return device;
  std::cerr << "glimmerdome: no sound device (" << error << "); playing in silence\n";
  return std::make_unique<MonotonicSoundClock>();
}

}  // namespace

std::unique_ptr<Speaker> makeSpeaker(const AudioSettings& settings, bool headless,
                                     std::ostream* soundLog) {
  std::unique_ptr<SoundClock> clock;
  if (headless) {
    clock = std::make_unique<VirtualSoundClock>();
  } else {
    clock = deviceClock(settings);
  }
  auto engine = std::make_unique<SoundEngine>(std::move(clock));
  engine->setLog(soundLog);
  return engine;
}

void attachSpeaker(Speaker& speaker, Keyboard& keyboard, Host& host) {
  if (auto* engine = dynamic_cast<SoundEngine*>(&speaker)) engine->attach(keyboard, host);
}

}  // namespace gd
