// SPDX-License-Identifier: GPL-3.0-or-later
// glimmerdome: the command line, and the choice of front end.
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/audio_setup.h"
#include "app/headless_setup.h"
#ifdef GLIMMER_HAVE_SUBMIT
#include "app/submit.h"
#endif
#include "app/program.h"
#ifdef GLIMMER_NODE_RUNNER
#include "app/node_setup.h"
#endif
#ifdef GLIMMER_HAVE_PAGE
#include "app/page_setup.h"
#endif
#ifdef GLIMMER_HAVE_TERMINAL
#include "app/terminal_setup.h"
#endif
#ifdef GLIMMER_HAVE_WINDOW
#include "app/picture_setup.h"
#include "app/window_setup.h"
#endif
#include "console/pacing.h"
#include "frontends/headless/headless_host.h"

namespace {

using namespace gd;

struct HeadlessSettings {
  bool enabled = false;
  std::string screen;
  std::string attributes;
  std::string soundLog;
  std::string screens;     // --screens DIR: where the script's screen steps write
  std::string screenshot;  // --screenshot FILE.png, where the window front end is built
  int screenshotScale = 1;
  int screenshotFont = 0;  // a picture::FontChoice, where the window front end is built
  bool screenshotFourThree = false;  // --aspect 4:3 given: the screenshot stretched as the window shows it
};

// "A=DIR" or "b=DIR" -> letter and directory.
std::string addDrive(CommonOptions& options, const std::string& mapping) {
  if (mapping.size() < 3 || mapping[1] != '=') return "--drive takes LETTER=DIR, for example A=./disk-a";
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(mapping[0])));
  if (letter != 'A' && letter != 'B') return "--drive letter must be A or B";
  const std::string dir = mapping.substr(2);
  // Found now, before the screen changes, rather than as "Disk not Ready"
  // screens later.
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return "--drive " + mapping + ": no such directory";
  options.drives[letter] = dir;
  return {};
}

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
      if (!*soundLog) throw SetupError("cannot write " + keyscript::shownText(settings.soundLog));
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
#if defined(GLIMMER_HAVE_WINDOW) || defined(GLIMMER_NODE_RUNNER)
  if (screenshotFile) {
    screenshotFile->write(
        screenshotPng(screen, static_cast<picture::FontChoice>(settings.screenshotFont), settings.screenshotScale,
                      settings.screenshotFourThree ? picture::Aspect::FourThree : picture::Aspect::Square));
  }
#endif
  return status;
}

// A signal ends a headless run as it ends the other front ends: in order (the
// temporary drives and unwritten outputs removed), then by that signal.
int runHeadless(const HeadlessSettings& settings, const CommonOptions& common) {
  headless::HeadlessHost::catchEndSignals();
  const int status = playHeadless(settings, common);
  endBySignal(headless::HeadlessHost::endSignal());
  return status;
}

// How to play and where the files are, for the end of --help.
const char* const kPlayingHelp =
    "In play: L, Left or F9 steps left; R, Right or F10 steps right; F, Up or F7 fires;\n"
    "@ or F1 switches the sound on and off; * or F4 pauses (any key goes on).\n"
    "Capital letters only. At start-up the game asks for the drive (A or B).\n"
    "Data files: drives A and B are directories, by default $XDG_DATA_HOME/glimmerdome/A\n"
    "and B (~/.local/share when XDG_DATA_HOME is unset). Each holds HISCORE.DAT (the best\n"
    "ten) and INSTRUC.TXT (the instructions, copied from the shipped file, installed in\n"
    "/usr/share/games/glimmerdome by the package). See glimmerdome(6).";

}  // namespace

int main(int argc, char** argv) {
  // A write to a closed pipe, or past the file-size limit, fails with an
  // error the program reports (past the limit: "Disk full", the old file kept)
  // instead of ending the program part way through it.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"GLIMMERDOME: a real-time arcade game on an 80x25 colour text screen."};
  app.set_version_flag("--version", std::string("glimmerdome ") + GLIMMER_VERSION);

  CommonOptions common;
  HeadlessSettings headlessSettings;
  AudioSettings audio;
#ifdef GLIMMER_HAVE_TERMINAL
  TerminalSettings terminal;
#endif
#ifdef GLIMMER_HAVE_WINDOW
  WindowSettings window;
  PictureSettings picture;
#endif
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
  bool printScores = false;
  app.add_flag("--scores", printScores,
               "Print the best ten of your drives (the default ones, or those given with --drive) and exit");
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
  app.add_option("--screens", headlessSettings.screens,
                 "Write the key script's screen steps as new files in this folder (with --headless; "
                 "without it a script holding one is refused)")
      ->type_name("DIR")
      ->needs(headlessFlag);
  app.add_option("--attributes", headlessSettings.attributes,
                 "Write the final screen's attributes here (with --headless)")
      ->needs(headlessFlag);
  app.add_option("--sound-log", headlessSettings.soundLog,
                 "Write every sound entry queued here (with --headless)")
      ->needs(headlessFlag);
#ifdef GLIMMER_NODE_RUNNER
  app.add_option("--screenshot", headlessSettings.screenshot,
                 "Write the final screen as a PNG picture here (with --headless)")
      ->needs(headlessFlag)
      ->type_name("FILE.png");
#endif
  addAudioOptions(app, audio);
#ifdef GLIMMER_HAVE_SUBMIT
  SubmitSettings submit;
  addSubmitOptions(app, submit);
#endif
#ifdef GLIMMER_HAVE_TERMINAL
  addTerminalOptions(app, terminal);
#endif
#ifdef GLIMMER_HAVE_WINDOW
  addPictureOptions(app, picture);
  addWindowOptions(app, window);
#endif
  app.footer(app.get_footer() + "\n\n" + kPlayingHelp);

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
    if (printScores) return printBestTen(common, std::cout);
#ifdef GLIMMER_HAVE_SUBMIT
    if (!submit.file.empty()) return submitRecording(submit);
#endif
    if (headlessSettings.enabled) {
      if (common.keysPath.empty()) {
        std::cerr << "glimmerdome: --headless needs --keys SCRIPT (see --help)\n";
        return 2;
      }
#ifdef GLIMMER_HAVE_WINDOW
      headlessSettings.screenshot = window.screenshot;
      headlessSettings.screenshotScale = window.screenshotScale;
      headlessSettings.screenshotFont = static_cast<int>(picture.fontChoice());
      // Pixel-exact unless the 4:3 picture is asked for by name.
      headlessSettings.screenshotFourThree =
          app.count("--aspect") > 0 && picture.aspectChoice() == picture::Aspect::FourThree;
#endif
      return runHeadless(headlessSettings, common);
    }
#ifdef GLIMMER_HAVE_WINDOW
    if (!window.screenshot.empty()) {
      std::cerr << "glimmerdome: --screenshot needs --headless (see --help)\n";
      return 2;
    }
    if (window.window) return runInWindow(window, picture, common, audio);
#endif
#if defined(GLIMMER_HAVE_PAGE)
    return runOnPage(common, audio);
#elif defined(GLIMMER_HAVE_TERMINAL)
    return runInTerminal(terminal, common, audio);
#else
    std::cerr << "glimmerdome: this build only plays key scripts: use --headless --keys FILE\n";
    return 2;
#endif
  } catch (const std::exception& e) {
    std::cerr << "glimmerdome: " << e.what() << "\n";
    return 1;
  }
}
