// SPDX-License-Identifier: GPL-3.0-or-later
// The front ends the program can play in, and the one run they all share. A
// front end supplies only its host and what opens, shows and hands back its
// screen; runFrontEnd does the rest (key files, the machine, the run, the
// sound's end, the recording's tail, the end by signal).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/audio_setup.h"
#include "app/program.h"
#include "console/console.h"
#include "console/machine.h"

namespace gd {

struct HeadlessSettings;

// One front end's part of a run, in the order runFrontEnd calls it.
class FrontEnd {
 public:
  // where: as a recording's first line says it ("in a window").
  explicit FrontEnd(const char* where) : where_(where) {}
  virtual ~FrontEnd() = default;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;
  // The first line of a recording made in this front end.
  std::string recordHeader() const;
  // The key files could not be opened (already said on standard error).
  virtual void keyFilesRefused() {}
  virtual std::unique_ptr<SoundClock> soundClock(const AudioSettings& audio) { return makeSoundClock(audio); }
  // The host the machine is built on.
  virtual Host& host() = 0;
  // Opens where the screen is shown; false with the reason. The key files
  // and the machine stay for the whole run.
  virtual bool open(Machine& machine, KeyFiles& keyFiles, std::string& error) = 0;
  // Just before the program runs.
  virtual void start() {}
  // The run is over, however it ended: the screen where it was found, with
  // `screen` left readable. Called at most once.
  virtual void handBack(const TextScreen& /*screen*/) {}
  // After the recording's tail: the run's exit status, and whether the
  // recording (if any) was written whole.
  virtual void ended(int /*status*/, bool /*recordingWhole*/) {}
  // The signal that asked for the end, or 0.
  virtual int endSignal() const { return 0; }
  // The run ended by itself: its last screen stays until the player is done.
  virtual void holdFinalScreen() {}

 private:
  const char* where_;
};

// Plays the program in the front end; returns the exit status, or ends the
// process by the signal that asked for the end.
int runFrontEnd(FrontEnd& frontEnd, const CommonOptions& common, const AudioSettings& audio);

// A front end as the command line offers it.
class FrontEndChoice {
 public:
  virtual ~FrontEndChoice() = default;
  virtual void addOptions(CLI::App& app) = 0;
  // The command line asks for it (the first front end in the table is
  // taken when none is asked for).
  virtual bool asked() const { return false; }
  // An option given that needs --headless: the reason, else empty.
  virtual std::string headlessOnly() const { return {}; }
  // What a headless run takes from this front end's options (its picture).
  virtual void shapeHeadless(const CLI::App& /*app*/, HeadlessSettings& /*settings*/) const {}
  virtual int play(const CommonOptions& common, const AudioSettings& audio) = 0;
};

using FrontEndTable = std::vector<std::unique_ptr<FrontEndChoice>>;

// The front ends built into this program, the default first.
FrontEndTable frontEnds();

// For a program built without a front end to play in: says so.
std::unique_ptr<FrontEndChoice> scriptsOnly();

}  // namespace gd
