// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/machine.h"

#include <memory>
#include <utility>

#include "console/sound_engine.h"

namespace gd {
namespace {

std::unique_ptr<SoundEngine> engineFor(MachineOptions& options) {
  if (options.speaker != nullptr) return nullptr;
  std::unique_ptr<SoundClock> clock = std::move(options.soundClock);
  if (!clock) clock = std::make_unique<VirtualSoundClock>();
  auto engine = std::make_unique<SoundEngine>(std::move(clock));
  engine->setLog(options.soundLog);
  return engine;
}

}  // namespace

Machine::Machine(Host& host, MachineOptions options)
    : host_(host),
      keyboardOptions_(options.keyboard),
      engine_(engineFor(options)),
      speaker_(options.speaker != nullptr ? *options.speaker : *engine_),
      keyboard_(screen_, speaker_, host, options.keyboard),
      console_{screen_, keyboard_, speaker_, random_, drives_, host} {
  screen_.attachSpeaker(&speaker_);
  if (engine_) engine_->attach(keyboard_, host);
  host.connect(console_);
}

Machine::~Machine() { screen_.attachSpeaker(nullptr); }

void Machine::restart() {
  drives_.closeAll();
  if (engine_) {
    engine_->restart();
  } else {
    speaker_.stopAll();
  }
  screen_.restart();
  random_ = Random{};
  // The keyboard holds references only to the parts that stay: a new one in
  // its place starts with an empty queue, no soft keys and no break.
  std::destroy_at(&keyboard_);
  std::construct_at(&keyboard_, screen_, speaker_, host_, keyboardOptions_);
}

}  // namespace gd
