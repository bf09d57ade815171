// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/terminal_setup.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "frontends/terminal/terminal_device.h"
#include "frontends/terminal/terminal_host.h"

namespace gd {
namespace {

using term::TerminalOptions;

// True only when the variable is set and contains word anywhere in it; an unset variable gives
// false.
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
  // strncmp on five characters matches linux and any TERM starting with it, such as linux-16color.
  // There the Linux console cursor dialect is used and the terminal is not queried.
  const char* termName = std::getenv("TERM");
  if (termName != nullptr && std::strncmp(termName, "linux", 5) == 0) {
    o.dialect = term::CursorDialect::LinuxConsole;
    o.queryTerminal = false;
  }
  // A speed of 0 or less keeps the pace TerminalOptions starts with.
  if (common.speed > 0) o.passesPerSecond = common.speed;
  return o;
}

}  // namespace

void addTerminalOptions(CLI::App& app, TerminalSettings& settings) {
  app.add_option("--colors", settings.colors,
                 "16 or 24bit (default: 24bit when COLORTERM says truecolor or 24bit)")
      ->check(CLI::IsMember({"16", "24bit"}))
      ->type_name("16|24bit");
  // footer() replaces whatever footer was set, while addWindowOptions appends to it. So this must
  // run before that function for both texts to show.
  app.footer(
      "In the terminal: F12 ends the program at once; Ctrl+C is Ctrl+Break; Ctrl+Z suspends.");
}

namespace {

class TerminalFrontEnd final : public FrontEnd {
 public:
  // Members are built in declaration order, so options_ and device_ exist before host_ is
  // constructed from them.
  explicit TerminalFrontEnd(const TerminalOptions& options)
      : FrontEnd("in the terminal"),
        options_(options),
        device_(STDIN_FILENO, STDOUT_FILENO),
        host_(device_, options_) {}

  Host& host() override { return host_; }
  // Only the terminal device is opened, and the machine and key files go unused.
  bool open(Machine&, KeyFiles&, std::string& error) override { return device_.open(error); }
  void start() override { host_.start(); }
  // The terminal as it was found, with the final screen left readable on it.
  void handBack(const TextScreen& screen) override {
    // Nothing is handed back when the device never opened.
    if (device_.isOpen()) device_.close(&screen.cells(), term::TerminalHost::finalRows(screen), options_.colors);
  }
  int endSignal() const override { return term::TerminalDevice::endSignal(); }

 private:
  TerminalOptions options_;
  term::TerminalDevice device_;
  term::TerminalHost host_;
};

class TerminalChoice final : public FrontEndChoice {
 public:
  void addOptions(CLI::App& app) override { addTerminalOptions(app, settings_); }
  int play(const CommonOptions& common, const AudioSettings& audio) override {
    // Checked before any terminal state is touched, so a pipe or a file fails at once with exit
    // code 2.
    if (!term::TerminalDevice::isTerminal(STDIN_FILENO, STDOUT_FILENO)) {
      std::cerr << "glimmerdome: standard input and output must be a terminal "
                   "(to play a key script use --headless --keys FILE)\n";
      return 2;
    }
    TerminalFrontEnd frontEnd(optionsFor(settings_, common));
    return runFrontEnd(frontEnd, common, audio);
  }

 private:
  TerminalSettings settings_;
};

}  // namespace

// Each call gives a fresh choice with its own empty settings.
std::unique_ptr<FrontEndChoice> terminalFrontEnd() { return std::make_unique<TerminalChoice>(); }

}  // namespace gd
