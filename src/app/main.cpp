// SPDX-License-Identifier: GPL-3.0-or-later
// glimmerdome: the command line, and the choice of front end.
#include <cctype>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/audio_setup.h"
#include "app/front_end.h"
#include "app/headless_run.h"
#ifdef GLIMMER_HAVE_SUBMIT
#include "app/submit.h"
#include "app/watch.h"
#endif
#include "app/program.h"
#include "console/pacing.h"

namespace {

using namespace gd;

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

// How to play and where the files are, for the end of --help.
const char* const kPlayingHelp =
    "In play: L, Left or F9 steps left; R, Right or F10 steps right; F, Up or F7 fires;\n"
    "@ or F1 switches the sound on and off; * or F4 pauses (any key goes on).\n"
    "Capital letters only. At start-up the game asks for the drive (A or B).\n"
    "Data files: drives A and B are directories, by default $XDG_DATA_HOME/glimmerdome/A\n"
    "and B (~/.local/share when XDG_DATA_HOME is unset). Each holds HISCORE.DAT (the best\n"
    "ten) and INSTRUC.TXT (the instructions, copied from the shipped file, installed in\n"
    "/usr/share/games/glimmerdome by the package). See glimmerdome(6).";

// The options every build has; the front ends add their own.
struct Options {
  CommonOptions common;
  HeadlessSettings headless;
  AudioSettings audio;
  std::vector<std::string> driveMappings;
  bool printScores = false;
#ifdef GLIMMER_HAVE_SUBMIT
  SubmitSettings submit;
  WatchSettings watch;
#endif
};

void addOptions(CLI::App& app, Options& o, FrontEndTable& frontEnds) {
  app.add_option("--drive", o.driveMappings,
                 "Map a drive letter to a directory, e.g. --drive A=./disk-a (default: "
                 "$XDG_DATA_HOME/glimmerdome/A and B)")
      ->type_name("LETTER=DIR");
  app.add_flag("--no-flash", o.common.noFlash, "Show the rank screens without their flashing");
  app.add_option("--speed", o.common.speed,
                 "Passes of the game loop per second in a terminal or window (default " +
                     std::to_string(pacing::kDefaultSpeed) + ")")
      ->check(CLI::Range(1, 1000))
      ->type_name("N");
  app.add_flag("--scores", o.printScores,
               "Print the best ten of your drives (the default ones, or those given with --drive) and exit");
  auto* headlessFlag =
      app.add_flag("--headless", o.headless.enabled, "Play a key script on an in-memory screen (no terminal)");
  app.add_option("--keys", o.common.keysPath,
                 "Key script to play: at once with --headless, else at the pace of play (then "
                 "the player takes over)")
      ->type_name("FILE");
  app.add_option("--record", o.common.recordPath,
                 "Write a key script of this run to FILE (replay it with --headless --keys FILE)")
      ->type_name("FILE");
  app.add_option("--screen", o.headless.screen,
                 "Write the final screen here (with --headless; default standard output)")
      ->needs(headlessFlag);
  app.add_option("--screens", o.headless.screens,
                 "Write the key script's screen steps as new files in this folder (with --headless; "
                 "without it a script holding one is refused)")
      ->type_name("DIR")
      ->needs(headlessFlag);
  app.add_option("--attributes", o.headless.attributes,
                 "Write the final screen's attributes here (with --headless)")
      ->needs(headlessFlag);
  app.add_option("--sound-log", o.headless.soundLog,
                 "Write every sound entry queued here (with --headless)")
      ->needs(headlessFlag);
  addAudioOptions(app, o.audio);
#ifdef GLIMMER_HAVE_SUBMIT
  addSubmitOptions(app, o.submit);
  addWatchOptions(app, o.watch);
#endif
  for (auto& frontEnd : frontEnds) frontEnd->addOptions(app);
  app.footer(app.get_footer() + "\n\n" + kPlayingHelp);
}

// What the command line asked for, once parsed: the best ten, a submission,
// a headless run, or play in the front end it names (the default one else).
int run(const CLI::App& app, Options& o, FrontEndTable& frontEnds) {
  if (o.printScores) return printBestTen(o.common, std::cout);
#ifdef GLIMMER_HAVE_SUBMIT
  if (!o.submit.file.empty()) return submitRecording(o.submit);
  // A watched game plays as a key script does: the front ends take it alike.
  std::unique_ptr<KeyPlayer> watchStream;
  if (!o.watch.url.empty()) {
    if (!o.common.keysPath.empty()) {
      std::cerr << "glimmerdome: --watch and --keys: give one of them\n";
      return 2;
    }
    watchStream = openWatch(o.watch);
    o.common.keysPath = o.watch.url;
    o.common.keyStream = watchStream.get();
  }
#endif
  if (o.headless.enabled) {
    if (o.common.keysPath.empty()) {
      std::cerr << "glimmerdome: --headless needs --keys SCRIPT (see --help)\n";
      return 2;
    }
    for (const auto& frontEnd : frontEnds) frontEnd->shapeHeadless(app, o.headless);
    return runHeadless(o.headless, o.common);
  }
  for (const auto& frontEnd : frontEnds) {
    if (const std::string why = frontEnd->headlessOnly(); !why.empty()) {
      std::cerr << "glimmerdome: " << why << " (see --help)\n";
      return 2;
    }
  }
  for (const auto& frontEnd : frontEnds) {
    if (frontEnd->asked()) return frontEnd->play(o.common, o.audio);
  }
  return frontEnds.front()->play(o.common, o.audio);
}

}  // namespace

int main(int argc, char** argv) {
  // A write to a closed pipe, or past the file-size limit, fails with an
  // error the program reports (past the limit: "Disk full", the old file kept)
  // instead of ending the program part way through it.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"GLIMMERDOME: a real-time arcade game on an 80x25 colour text screen."};
  app.set_version_flag("--version", std::string("glimmerdome ") + GLIMMER_VERSION);
  Options options;
  FrontEndTable frontEnds = gd::frontEnds();
  addOptions(app, options, frontEnds);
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
  for (const std::string& mapping : options.driveMappings) {
    if (std::string err = addDrive(options.common, mapping); !err.empty()) {
      std::cerr << "glimmerdome: " << err << "\n";
      return 2;
    }
  }
  try {
    return run(app, options, frontEnds);
  } catch (const std::exception& e) {
    std::cerr << "glimmerdome: " << e.what() << "\n";
    return 1;
  }
}
