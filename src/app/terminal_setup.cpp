#include "app/terminal_setup.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "console/errors.h"
#include "console/key_script.h"
#include "frontends/terminal/key_recorder.h"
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
  app.add_option("--record", settings.recordPath,
                 "Write a key script of this run to FILE (replay it with --headless --keys FILE)")
      ->type_name("FILE");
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
  std::ofstream recordFile;
  std::unique_ptr<term::KeyRecorder> recorder;
  if (!settings.recordPath.empty()) {
    recordFile.open(settings.recordPath, std::ios::trunc);
    if (!recordFile) {
      std::cerr << "glimmerdome: cannot write " << settings.recordPath << ": "
                << std::strerror(errno) << "\n";
      return 2;
    }
    recorder = std::make_unique<term::KeyRecorder>(recordFile, [](Key key, bool isBreak) {
      return headless::keyLine(headless::ScriptKey{key, isBreak});
    });
  }

  const TerminalOptions options = optionsFor(settings, common);
  std::unique_ptr<Speaker> speaker = makeSpeaker(audio, false, nullptr);
  TextScreen screen;
  term::TerminalDevice device(STDIN_FILENO, STDOUT_FILENO);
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
  } close{device, screen, options.colors};

  term::TerminalHost host(device, screen, options);
  host.setSpeaker(speaker.get());
  if (recorder) host.setObserver(recorder.get());
  int status = 0;
  try {
    host.start();
    status = runOnHost(host, screen, *speaker, common, 15);
  } catch (const HostClosed&) {
    status = 0;  // the quit key, or the terminal went away before the game began
  }
  speaker->shutdown();
  close.now();
  if (recorder && !recorder->finish()) {
    std::cerr << "glimmerdome: writing " << settings.recordPath << " failed\n";
  }
  return status;
}

}  // namespace gd
