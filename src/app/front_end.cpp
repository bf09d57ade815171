// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/front_end.h"

#include <iostream>

#include "console/errors.h"
#include "console/keyboard.h"
#include "console/paced_host.h"

namespace gd {

std::string FrontEnd::recordHeader() const {
  return std::string("Recorded ") + where_ + "; replay with: glimmerdome --headless --keys FILE";
}

int runFrontEnd(FrontEnd& frontEnd, const CommonOptions& common, const AudioSettings& audio) {
  KeyFiles keyFiles;
  if (!keyFiles.open(common, frontEnd.recordHeader())) {
    frontEnd.keyFilesRefused();
    return 2;
  }
  MachineOptions machineOptions;
  machineOptions.keyboard = keyFiles.keyboard(kPcKeyQueue, true);
  // Before the screen is taken over: a missing sound device is said on
  // standard error.
  machineOptions.soundClock = keyFiles.soundClock(frontEnd.soundClock(audio));  // timeline: silent away from 1x
  // timeline: a paced host takes its keys and its pace
  if (auto* paced = dynamic_cast<PacedHost*>(&frontEnd.host())) paced->watch(keyFiles.timeline());
  Machine machine(frontEnd.host(), std::move(machineOptions));
  if (std::string error; !frontEnd.open(machine, keyFiles, error)) {
    std::cerr << "glimmerdome: " << error << "\n";
    return 2;
  }
  // Whatever way the run ends, the front end hands its screen back.
  struct HandBack {
    FrontEnd& frontEnd;
    const TextScreen& screen;
    bool done = false;
    void now() {
      if (!done) frontEnd.handBack(screen);
      done = true;
    }
    ~HandBack() { now(); }
  } handBack{frontEnd, machine.screen()};

  int status = 0;
  try {
    frontEnd.start();
    // The run itself: the program on the machine, a key script (if any)
    // played at the pace of play until the player takes over.
    status = runMachine(machine, common, keyFiles.timeline());  // timeline: jumps back restart the run
  } catch (const HostClosed&) {
    status = 0;  // the quit key, or the host went away before the game began
  }
  machine.speaker().shutdown();
  handBack.now();
  frontEnd.ended(status, keyFiles.finish());
  endBySignal(frontEnd.endSignal());
  frontEnd.holdFinalScreen();
  return status;
}

namespace {

class ScriptsOnly : public FrontEndChoice {
 public:
  void addOptions(CLI::App&) override {}
  int play(const CommonOptions&, const AudioSettings&) override {
    std::cerr << "glimmerdome: this build only plays key scripts: use --headless --keys FILE\n";
    return 2;
  }
};

}  // namespace

std::unique_ptr<FrontEndChoice> scriptsOnly() { return std::make_unique<ScriptsOnly>(); }

}  // namespace gd
