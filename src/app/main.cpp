// glimmerdome: the command line, and the choice of front end.
#include <cctype>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/audio_setup.h"
#include "app/program.h"
#include "app/terminal_setup.h"
#include "app/window_setup.h"
#include "console/pacing.h"
#include "frontends/headless/headless_host.h"

namespace {

using namespace gd;

struct HeadlessSettings {
  bool enabled = false;
  std::string screen;
  std::string attributes;
  std::string soundLog;
};

// "A=DIR" or "b=DIR" -> letter and directory.
std::string addDrive(CommonOptions& options, const std::string& mapping) {
  if (mapping.size() < 3 || mapping[1] != '=') return "--drive takes LETTER=DIR, for example A=./disk-a";
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(mapping[0])));
  if (letter != 'A' && letter != 'B') return "--drive letter must be A or B";
  options.drives[letter] = mapping.substr(2);
  return {};
}

int runHeadless(const HeadlessSettings& settings, const CommonOptions& common,
                const WindowSettings& window) {
  KeyFiles keyFiles;
  if (!keyFiles.open(common, "")) return 2;
  std::unique_ptr<std::ofstream> soundLog;
  if (!settings.soundLog.empty()) {
    soundLog = std::make_unique<std::ofstream>(settings.soundLog, std::ios::trunc);
    if (!*soundLog) {
      std::cerr << "glimmerdome: cannot write " << settings.soundLog << "\n";
      return 2;
    }
  }
  headless::HeadlessHost host;
  MachineOptions machineOptions;
  machineOptions.keyboard = keyFiles.keyboard(0, false);
  machineOptions.soundLog = soundLog.get();
  Machine machine(host, std::move(machineOptions));
  const int status = runMachine(machine, common);
  machine.speaker().shutdown();
  soundLog.reset();
  const TextScreen& screen = machine.screen();
  if (settings.screen.empty()) {
    std::cout << headless::screenText(screen) << std::flush;
  } else {
    headless::writeFile(settings.screen, headless::screenText(screen));
  }
  if (!settings.attributes.empty()) {
    headless::writeFile(settings.attributes, headless::attributeText(screen));
  }
  if (!window.screenshot.empty()) writeScreenshot(screen, window.screenshot);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"GLIMMERDOME: a real-time arcade game on an 80x25 colour text screen."};
  app.set_version_flag("--version", std::string("glimmerdome ") + GLIMMER_VERSION);

  CommonOptions common;
  HeadlessSettings headlessSettings;
  AudioSettings audio;
  TerminalSettings terminal;
  WindowSettings window;
  std::vector<std::string> driveMappings;

  app.add_option("--drive", driveMappings,
                 "Map a drive letter to a directory, e.g. --drive A=./disk-a (default: "
                 "$XDG_DATA_HOME/glimmerdome/A and B)")
      ->type_name("LETTER=DIR");
  app.add_flag("--no-flash", common.noFlash, "Show the rank screens without their flashing");
  app.add_option("--speed", common.speed,
                 "Passes of the game loop per second in a terminal or window (default " +
                     std::to_string(pacing::kDefaultSpeed) + ")")
      ->check(CLI::Range(1, 1000))
      ->type_name("N");
  auto* headlessFlag = app.add_flag("--headless", headlessSettings.enabled,
                                    "Play a key script on an in-memory screen (no terminal)");
  app.add_option("--keys", common.keysPath,
                 "Key script to play: at once with --headless, else at the pace of play (then "
                 "the player takes over)")
      ->type_name("FILE");
  app.add_option("--record", common.recordPath,
                 "Write a key script of this run to FILE (replay it with --headless --keys FILE)")
      ->type_name("FILE");
  app.add_option("--screen", headlessSettings.screen,
                 "Write the final screen here (with --headless; default standard output)")
      ->needs(headlessFlag);
  app.add_option("--attributes", headlessSettings.attributes,
                 "Write the final screen's attributes here (with --headless)")
      ->needs(headlessFlag);
  app.add_option("--sound-log", headlessSettings.soundLog,
                 "Write every sound entry queued here (with --headless)")
      ->needs(headlessFlag);
  addAudioOptions(app, audio);
  addTerminalOptions(app, terminal);
  addWindowOptions(app, window);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "glimmerdome: " << e.what() << " (see --help)\n";
    return 2;
  }
  for (const std::string& mapping : driveMappings) {
    if (std::string err = addDrive(common, mapping); !err.empty()) {
      std::cerr << "glimmerdome: " << err << "\n";
      return 2;
    }
  }

  try {
    if (headlessSettings.enabled) {
      if (common.keysPath.empty()) {
        std::cerr << "glimmerdome: --headless needs --keys SCRIPT (see --help)\n";
        return 2;
      }
      return runHeadless(headlessSettings, common, window);
    }
    if (!window.screenshot.empty()) {
      std::cerr << "glimmerdome: --screenshot needs --headless (see --help)\n";
      return 2;
    }
    if (window.window) return runInWindow(window, common, audio);
    return runInTerminal(terminal, common, audio);
  } catch (const std::exception& e) {
    std::cerr << "glimmerdome: " << e.what() << "\n";
    return 1;
  }
}
