// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/terminal_setup.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "console/errors.h"
#include "frontends/terminal/terminal_device.h"
#include "frontends/terminal/terminal_host.h"

namespace gd {
namespace {

using term::TerminalOptions;

bool envContains(const char* name, const char* word) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strstr(v, word) != nullptr;
}

TerminalOptions optionsFor(const TerminalSettings& settings, const CommonOptions& common) {
  TerminalOptions o;
  if (settings.colors == "24bit") {
    o.colors = term::ColorMode::TrueColor;
  } else if (settings.colors == "16") {
    o.colors = term::ColorMode::Ansi16;
  } else {
    // Terminals announce 24-bit colour this way; the rest get the sixteen.
    o.colors = envContains("COLORTERM", "truecolor") || envContains("COLORTERM", "24bit")
                   ? term::ColorMode::TrueColor
                   : term::ColorMode::Ansi16;
  }
  const char* termName = std::getenv("TERM");
  if (termName != nullptr && std::strncmp(termName, "linux", 5) == 0) {
    o.dialect = term::CursorDialect::LinuxConsole;
    o.queryTerminal = false;
  }
  if (common.speed > 0) o.passesPerSecond = common.speed;
  return o;
}

}  // namespace

void addTerminalOptions(CLI::App& app, TerminalSettings& settings) {
  app.add_option("--colors", settings.colors,
                 "16 or 24bit (default: 24bit when COLORTERM says truecolor or 24bit)")
      ->check(CLI::IsMember({"16", "24bit"}))
      ->type_name("16|24bit");
  app.footer(
      "In the terminal: F12 ends the program at once; Ctrl+C is Ctrl+Break; Ctrl+Z suspends.");
}

int runInTerminal(const TerminalSettings& settings, const CommonOptions& common,
                  const AudioSettings& audio) {
  if (!term::TerminalDevice::isTerminal(STDIN_FILENO, STDOUT_FILENO)) {
    std::cerr << "glimmerdome: standard input and output must be a terminal "
                 "(to play a key script use --headless --keys FILE)\n";
    return 2;
  }
  KeyFiles keyFiles;
  if (!keyFiles.open(common, "Recorded in the terminal; replay with: glimmerdome --headless --keys FILE")) {
    return 2;
  }
  const TerminalOptions options = optionsFor(settings, common);
  MachineOptions machineOptions;
  machineOptions.keyboard = keyFiles.keyboard(kPcKeyQueue, true);
  machineOptions.soundClock = keyFiles.soundClock(makeSoundClock(audio));  // timeline: silent away from 1x
  term::TerminalDevice device(STDIN_FILENO, STDOUT_FILENO);
  term::TerminalHost host(device, options);
  host.watch(keyFiles.timeline());  // timeline: its keys and pace
  Machine machine(host, std::move(machineOptions));
  std::string error;
  if (!device.open(error)) {
    std::cerr << "glimmerdome: " << error << "\n";
    return 2;
  }
  // Whatever way the run ends, the terminal is handed back with the final
  // screen left readable on it.
  struct Close {
    term::TerminalDevice& device;
    const TextScreen& screen;
    term::ColorMode mode;
    void now() {
      if (device.isOpen()) device.close(&screen.cells(), term::TerminalHost::finalRows(screen), mode);
    }
    ~Close() { now(); }
  } close{device, machine.screen(), options.colors};

  int status = 0;
  try {
    host.start();
    status = runMachine(machine, common, keyFiles.timeline());  // timeline: jumps back restart the run
  } catch (const HostClosed&) {
    status = 0;  // the quit key, or the terminal went away before the game began
  }
  machine.speaker().shutdown();
  close.now();
  keyFiles.finish();
  endBySignal(term::TerminalDevice::endSignal());
  return status;
}

}  // namespace gd
