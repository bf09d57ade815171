// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/verifier.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <iomanip>
#include <optional>
#include <sstream>
#include <system_error>

#include "console/cp437.h"
#include "console/errors.h"
#include "console/key_recorder.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "frontends/headless/headless_host.h"
#include "game/game_state.h"
#include "server/storage.h"
#include "session/session.h"

namespace gd::server {
namespace {

namespace fs = std::filesystem;

// The replay went past a bound; what() is the reason given to the client.
struct OverBound {
  std::string reason;
};

std::int64_t threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// No input of its own, no pacing: counts the program's steps, and ends the
// replay at a bound. The CPU clock is read every 4096 steps only.
class ReplayHost final : public Host {
 public:
  explicit ReplayHost(const ReplayLimits& limits) : limits_(limits), cpuStart_(threadCpuMs()) {}

  void fetchKeys(Keyboard&, bool) override { throw HostClosed{}; }
  void pace(Pace p) override {
    if (p == Pace::GamePass) ++gamePasses_;
    step();
  }
  void waitAWhile(Keyboard&, std::chrono::microseconds) override { step(); }

  std::int64_t gamePasses() const { return gamePasses_; }
  std::int64_t steps() const { return steps_; }

 private:
  void step() {
    if (++steps_ > limits_.maxSteps) {
      throw OverBound{"the recording runs past " + std::to_string(limits_.maxSteps) + " steps"};
    }
    if ((steps_ & 4095) == 0 && threadCpuMs() - cpuStart_ > limits_.maxCpuMs) {
      throw OverBound{"the recording takes more than " + std::to_string(limits_.maxCpuMs) +
                      " ms of CPU time to replay"};
    }
  }

  ReplayLimits limits_;
  std::int64_t cpuStart_;
  std::int64_t steps_ = 0;
  std::int64_t gamePasses_ = 0;
};

// Drives A and B in a fresh temporary directory, removed at the end.
class FreshDrives {
 public:
  explicit FreshDrives(const fs::path& instructions) {
    // In memory where there is a RAM file system: the game writes its table
    // with fsync, which on a disk costs more than the whole replay.
    std::error_code ec;
    fs::path base = "/dev/shm";
    if (::access(base.c_str(), W_OK | X_OK) != 0) base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "glimmerdome-verify-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make temporary drives");
    root_ = pattern;
    for (char letter : {'A', 'B'}) {
      fs::create_directory(root_ / std::string(1, letter), ec);
      if (!ec && !instructions.empty()) {
        fs::copy_file(instructions, root_ / std::string(1, letter) / "INSTRUC.TXT", ec);
      }
      if (ec) {
        fs::remove_all(root_, ec);
        throw std::runtime_error("cannot make temporary drives");
      }
    }
  }
  ~FreshDrives() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  FreshDrives(const FreshDrives&) = delete;
  FreshDrives& operator=(const FreshDrives&) = delete;
  fs::path dir(char letter) const { return root_ / std::string(1, letter); }

 private:
  fs::path root_;
};

std::string glyphs(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += cp437::toUtf8(static_cast<std::uint8_t>(c));
  return out;
}

Verdict refused(int status, std::string reason) {
  Verdict v;
  v.status = status;
  v.reason = std::move(reason);
  return v;
}

// A recording is data: only key presses and idle polls. A step that writes a
// file (or anything else) refuses the whole recording before it is replayed.
std::optional<std::string> firstNonKeyStep(const std::vector<keyscript::Step>& steps) {
  for (const keyscript::Step& s : steps) {
    if (!keyscript::isKeyOrWait(s)) {
      return "line " + std::to_string(s.line) + ": only key, type and idle steps may be submitted";
    }
  }
  return std::nullopt;
}

}  // namespace

Verdict verifyRecording(std::string_view recording, const ReplayLimits& limits,
                        const fs::path& instructions) {
  std::vector<keyscript::Step> steps;
  try {
    std::istringstream in{std::string(recording)};
    steps = keyscript::parseScript(in);
  } catch (const keyscript::ScriptError& e) {
    return refused(400, keyscript::shownText(e.what()));
  }
  if (auto bad = firstNonKeyStep(steps)) return refused(400, *bad);
  headless::ScriptPlayer player(std::move(steps));
  Verdict verdict = replaySteps(player, limits, instructions);
  if (verdict.status == 200 && verdict.games.empty()) {
    verdict.status = 422;
    verdict.reason = "the recording finishes no game with a name typed into the best ten";
  }
  return verdict;
}

Verdict replaySteps(KeyPlayer& player, const ReplayLimits& limits, const fs::path& instructions,
                    const std::function<void(Game&)>& started) {
  FreshDrives drives(instructions);
  ReplayHost host(limits);
  // What the replay consumed, as a recording of it: the same game makes the
  // same text however the recording holding it split or lengthened its waits.
  std::ostringstream consumed;
  KeyRecorder recorder(consumed, "consumed");
  MachineOptions options;
  options.keyboard.player = &player;
  options.keyboard.recorder = &recorder;
  Machine machine(host, std::move(options));
  machine.drives().map('A', drives.dir('A'));
  machine.drives().map('B', drives.dir('B'));
  Game game(machine.console());
  game.options.noFlash = true;  // the same screens' end, fewer steps

  Verdict verdict;
  std::int64_t passesBefore = 0;
  game.bestTen.scorePlaced = [&](int, float score, const std::string& name) {
    VerifiedGame g;
    g.score = score;
    g.name = glyphs(name);
    g.clock = game.state.gameClock;
    g.passes = host.gamePasses() - passesBefore;
    g.ended = game.state.exhaustedSupply;
    recorder.finish();
    std::ostringstream derived;
    derived << consumed.str() << "# derived\n"
            << std::setprecision(9) << g.score << '\n' << g.name << '\n' << g.clock << '\n' << g.passes << '\n' << g.ended;
    g.key = contentHash(derived.str());
    passesBefore = host.gamePasses();
    verdict.games.push_back(std::move(g));
  };
  if (started) started(game);
  try {
    runProgram(game);
  } catch (const OverBound& e) {
    return refused(422, e.reason);
  }
  verdict.steps = host.steps();
  return verdict;
}

}  // namespace gd::server
