// SPDX-License-Identifier: GPL-3.0-or-later
// What every front end's run shares: the options common to all of them, the
// key files (--record, --keys), and running the program on a machine.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "console/key_recorder.h"
#include "console/machine.h"
#include "console/script_input.h"
#include "console/shipped_data.h"
#include "console/timeline.h"
#include "frontends/headless/headless_host.h"

namespace gd {

struct CommonOptions {
  std::map<char, std::filesystem::path> drives;  // from --drive A=DIR
  bool noFlash = false;
  int speed = 0;  // --speed N: passes of the game loop per second; 0 the default
  std::string keysPath;    // --keys FILE: a key script to play
  std::string recordPath;  // --record FILE: write a key script of the run
  KeyPlayer* keyStream = nullptr;  // --watch URL: steps from a stream (keysPath names it)
};

// The player's drives: the given directories as they stand, or the default
// ones under the user's data directory (created, and given the shipped data
// files); none when there is no home.
// setUp: create the default ones and give them the shipped files (else the
// directories are only named).
std::map<char, std::filesystem::path> playerDrives(const CommonOptions& options, bool setUp);

// Prints the best ten of each of the player's drives that holds one, as text,
// without starting a session; 0, or 1 after saying on standard error that
// there is none yet or one cannot be read.
int printBestTen(const CommonOptions& options, std::ostream& out);

// Maps the player's drives.
void setUpDrives(const CommonOptions& options, Drives& drives);

// The key script a run plays (--keys) and the one it writes (--record).
class KeyFiles {
 public:
  KeyFiles();
  ~KeyFiles();
  // Reads the script to play and opens the one to write; false after saying
  // why on standard error. A script's `screen` steps go to `screens`; without
  // one a script holding such a step is refused.
  bool open(const CommonOptions& options, const std::string& recordHeader, headless::ScreenSink screens = {});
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
  // The timeline of a recording played at the pace of play (made by
  // keyboard() with live set; none while the run is also recorded, as a jump
  // back would have the recording hold the replayed part twice).
  Timeline* timeline() const { return timeline_.get(); }
  // The sound clock for the machine: with a timeline, one it switches to
  // silence away from 1x.
  std::unique_ptr<SoundClock> soundClock(std::unique_ptr<SoundClock> device);

 private:
  int passesPerSecond_ = 0;
  std::unique_ptr<Timeline> timeline_;
  std::string recordPath_;
  std::ofstream recordFile_;
  std::unique_ptr<KeyRecorder> recorder_;
  std::unique_ptr<keyscript::ScriptInput> script_;
  std::unique_ptr<KeyPlayer> player_;
  KeyPlayer* stream_ = nullptr;
};

// After an orderly end that a signal asked for (end_signals.h; 0:
// none), ends the process by that signal, so the parent sees how it ended.
void endBySignal(int sig);

// The exit status of a run that a bad line of its key script ended (the
// program's own ends give 0 or 1).
constexpr int kScriptFailed = 2;

// Maps the drives and runs the program on the machine to its end; returns
// the exit status (a closed host is a normal end). A script played at the
// pace of play runs on scratch copies of the drives (TemporaryDrives).
// With a timeline, a jump back (Rewind) restarts the machine and the program
// on fresh scratch copies, and the timeline replays up to its target.
int runMachine(Machine& machine, const CommonOptions& options, Timeline* timeline = nullptr);

}  // namespace gd
