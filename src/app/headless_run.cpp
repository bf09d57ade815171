// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless_run.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/headless_setup.h"
#include "frontends/headless/headless_host.h"

namespace gd {

namespace {

int playHeadless(const HeadlessSettings& settings, CommonOptions common) {
  // Everything named on the command line is checked before anything runs.
  std::optional<ScreenFolder> screens;
  headless::ScreenSink screenSink;
  try {
    if (!settings.screens.empty()) {
      screens.emplace(settings.screens);
      screenSink = [&screens](const std::string& name, const std::string& text) { screens->write(name, text); };
    }
  } catch (const SetupError& e) {
    std::cerr << "glimmerdome: " << e.what() << "\n";
    return 2;
  }
  KeyFiles keyFiles;
  if (!keyFiles.open(common, "", std::move(screenSink))) return 2;
  std::unique_ptr<OutputFile> screenFile, attributesFile, screenshotFile;
  std::unique_ptr<std::ofstream> soundLog;
  std::optional<TemporaryDrives> temporaryDrives;
  try {
    screenFile = openOutput(settings.screen);
    attributesFile = openOutput(settings.attributes);
    screenshotFile = openOutput(settings.screenshot);
    temporaryDrives.emplace(common);
    // Last, as it is cut short here: the log is written as the run goes.
    if (!settings.soundLog.empty()) {
      soundLog = std::make_unique<std::ofstream>(settings.soundLog, std::ios::trunc);
      if (!*soundLog) throw SetupError("cannot write " + headless::shownText(settings.soundLog));
    }
  } catch (const SetupError& e) {
    std::cerr << "glimmerdome: " << e.what() << "\n";
    return 2;
  }
  headless::HeadlessHost host;
  MachineOptions machineOptions;
  machineOptions.keyboard = keyFiles.keyboard(0, false);
  machineOptions.soundLog = soundLog.get();
  Machine machine(host, std::move(machineOptions));
  const int status = runMachine(machine, common);
  // Nothing is written for a run that its script or a signal cut short.
  if (status == kScriptFailed || headless::HeadlessHost::endSignal() != 0) return status;
  machine.speaker().shutdown();
  soundLog.reset();
  const TextScreen& screen = machine.screen();
  if (screenFile) {
    screenFile->write(headless::screenText(screen));
  } else {
    std::cout << headless::screenText(screen) << std::flush;
  }
  if (attributesFile) attributesFile->write(headless::attributeText(screen));
  if (screenshotFile && settings.picture) screenshotFile->write(settings.picture(screen));
  return status;
}

}  // namespace

// A signal ends a headless run as it ends the other front ends: in order (the
// temporary drives and unwritten outputs removed), then by that signal.
int runHeadless(const HeadlessSettings& settings, const CommonOptions& common) {
  headless::HeadlessHost::catchEndSignals();
  const int status = playHeadless(settings, common);
  endBySignal(headless::HeadlessHost::endSignal());
  return status;
}

}  // namespace gd
