// SPDX-License-Identifier: GPL-3.0-or-later
// What every front end's run shares: the options common to all of them, the
// key files (--record, --keys), and running the program on a machine.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "console/key_recorder.h"
#include "console/machine.h"

namespace gd {

class ScriptInput;

struct CommonOptions {
  std::map<char, std::filesystem::path> drives;  // from --drive A=DIR
  bool noFlash = false;
  int speed = 0;  // --speed N: passes of the game loop per second; 0 the default
  std::string keysPath;    // --keys FILE: a key script to play
  std::string recordPath;  // --record FILE: write a key script of the run
};

// The shipped instruction file (installed, or in the build tree); empty if
// there is none.
std::filesystem::path shippedInstructions();

// Maps the drives: the given directories as they stand, or the default ones
// under the user's data directory (created, and given the shipped data files).
void setUpDrives(const CommonOptions& options, Drives& drives);

// The key script a run plays (--keys) and the one it writes (--record).
class KeyFiles {
 public:
  KeyFiles();
  ~KeyFiles();
  // Reads the script to play and opens the one to write; false after saying
  // why on standard error.
  bool open(const CommonOptions& options, const std::string& recordHeader);
  // The keyboard's options for this run: its queue limit and, as asked, the
  // recorder and the player (live: at the host's pace, the host's keys taking
  // over when the script ends).
  KeyboardOptions keyboard(std::size_t queueLimit, bool live);
  // Writes the recording's tail; false after saying on standard error that
  // the file failed.
  bool finish();
  // Writes out what the recording holds so far (the idle polls counted up to
  // now included); the recording goes on. False when there is none or its
  // file failed.
  bool flushRecording();

 private:
  std::string recordPath_;
  std::ofstream recordFile_;
  std::unique_ptr<KeyRecorder> recorder_;
  std::unique_ptr<ScriptInput> script_;
  std::unique_ptr<KeyPlayer> player_;
};

// After an orderly end that a signal asked for (SIGTERM, SIGHUP, SIGINT; 0:
// none), ends the process by that signal, so the parent sees how it ended.
void endBySignal(int sig);

// The exit status of a run that a bad line of its key script ended (the
// program's own ends give 0 or 1).
constexpr int kScriptFailed = 2;

// Maps the drives and runs the program on the machine to its end; returns
// the exit status (a closed host is a normal end).
int runMachine(Machine& machine, const CommonOptions& options);

}  // namespace gd
