// SPDX-License-Identifier: GPL-3.0-or-later
// Plays long games on its own and writes each as a recording in the format of
// --record, for the verification benchmark and the server's tests: real
// games, played by search rather than by a person.
//
// The core is deterministic, so a copy of the running process is a copy of
// the machine's state: every few passes the tool forks one child per
// candidate plan (a few passes of one action, then a rollout policy), each
// child plays on for a horizon and reports how it stands, and the parent
// follows the best plan. The keys the parent plays are recorded by the
// keyboard's own recorder, exactly as --record writes them.
//
//   long_game_search OUT.keys [--seed-polls N] [--name NAME] [--until CLOCK]
//                    [--instructions FILE] [--horizon PASSES] [--verbose 1]
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/key_recorder.h"
#include "console/key_script.h"
#include "console/machine.h"
#include "frontends/headless/headless_host.h"
#include "game/game_state.h"
#include "game/pieces.h"
#include "session/session.h"

namespace {

namespace fs = std::filesystem;
using gd::keyscript::Step;

Step keyStep(const char* name) {
  Step s;
  s.kind = Step::Kind::Keys;
  s.keys.push_back(*gd::keyscript::keyByName(name));
  return s;
}

Step idleStep() {
  Step s;
  s.kind = Step::Kind::Idle;
  s.idle = 1;
  return s;
}

// What one pass of play does: nothing, or one key.
// Seek: move toward the nearest column with a target in the open above the
// ship, firing once under it.
enum Action : char { Idle = '.', Left = 'L', Right = 'R', Fire = 'F', Seek = 'S' };

// Candidate plans for the next few passes (repeated to the plan's length);
// the first is the default, taken without trying the others when its
// look-ahead loses nothing.
const std::array<const char*, 9> kPlans = {"S", ".", "L", "R", "F.......", "LLLL....", "RRRR....", "LLF.....",
                                           "RRF....."};
// What follows a plan in a look-ahead, to the horizon.
const std::array<const char*, 1> kRollouts = {"S"};

struct Outlook {
  int alive = 0;         // 1 when still running at the horizon
  int passesLived = 0;   // passes played in the look-ahead
  float score = 0;
  int used = 0;          // fuel and ammo cells used
  double value() const { return alive * 1e9 + passesLived * 1e5 + score * 10.0 - used * 400.0; }
};

struct Search {
  gd::Game* game = nullptr;
  std::deque<char> plan;      // actions of the passes to come
  std::string rollout = ".";  // what follows the plan in a look-ahead
  std::size_t rolloutAt = 0;
  int planPasses = 8;
  int horizon = 160;
  float until = 60500;
  // In a child: passes left to look ahead and where to report.
  int lookLeft = -1;
  int lookPasses = 0;
  int reportFd = -1;
  std::int64_t passes = 0;
  float nextNote = 1000;
  bool lossless = false;
  bool verbose = false;
  int lastFuel = 0;

  char nextAction() {
    char a = Idle;
    if (!plan.empty()) {
      a = plan.front();
      plan.pop_front();
    } else if (lookLeft >= 0) {
      a = rollout[rolloutAt++ % rollout.size()];
    }
    return a == Seek ? seek() : a;
  }

  // A target's worth to the seeker in points, less what getting it costs:
  // 15 fuel cells come back per 1000 points and a move burns a twelfth of a
  // cell (some 6 points), 15 ammunition cells per 2000 and a shot burns one
  // (some 130 points). A raider left alive costs 2 fuel cells a lap.
  static int worth(int code) {
    if (const gd::pieces::PodKind* pod = gd::pieces::podShowing(code)) return pod->points - 130;
    if (code == gd::pieces::kRaiderCentre) return gd::pieces::kRaiderPoints + 130 - 130;
    if (code == gd::pieces::kCraftCore) return gd::pieces::kCraftPoints - 130;
    return 0;
  }

  char seek() const {
    const gd::GameState& s = game->state;
    const gd::TextScreen& screen = game->con.screen;
    int best = 0, bestGain = 0;
    const auto consider = [&](int column, int points) {
      const int gain = points - 6 * std::abs(column - s.shipColumn);
      if (column >= 1 && column <= 80 && points > 0 && gain > bestGain) {
        best = column;
        bestGain = gain;
      }
    };
    for (int c = 1; c <= 80; ++c) {
      for (int row = gd::pieces::kLastPlayfieldRow; row >= 1; --row) {
        const int code = screen.cellChar(row, c);
        if (code == ' ' || code == 0) continue;
        if (code != gd::pieces::kRaiderCentre) consider(c, worth(code));
        break;
      }
    }
    // A raider is aimed at where its centre will be when a shot gets there:
    // it moves a step every period times slots passes, a shot a row a pass.
    if (s.raiderWave == 1) {
      const int every = std::max(1, s.raiderPeriod * s.raiderSlots);
      for (int i = 1; i <= s.raiderSlots; ++i) {
        if (s.raiderActive[i] != 1 || s.raiderDestroyed[i] != 0) continue;
        const int width = gd::pieces::raiderLook(s.raiderShape[i]).shape.size() == 3 ? 3 : 5;
        const int centre = s.raiderColumn[i] + width / 2;
        const int steps = (gd::pieces::kShipRow - s.raiderRow[i]) / every + 1;
        consider(centre + steps * s.raiderColumnStep[i], worth(gd::pieces::kRaiderCentre));
      }
    }
    if (best == 0) return Idle;
    if (best < s.shipColumn) return Left;
    if (best > s.shipColumn) return Right;
    return s.shotsInFlight == 0 ? Fire : Idle;
  }

  Outlook outlook() const {
    const gd::GameState& s = game->state;
    return Outlook{s.running != 0 ? 1 : 0, lookPasses, s.score, s.fuelUsed + s.ammoUsed};
  }

  void report() {
    const Outlook o = outlook();
    if (::write(reportFd, &o, sizeof o) != static_cast<ssize_t>(sizeof o)) ::_exit(2);
    ::_exit(0);
  }

  // After every pass of play.
  void afterPass() {
    ++passes;
    if (lookLeft >= 0) {
      ++lookPasses;
      if (--lookLeft == 0 || game->state.running == 0) report();
      return;
    }
    if (verbose && game->state.fuelUsed >= lastFuel + 2) {
      std::fprintf(stderr, "  clock %.0f: fuel +%d\n", game->state.gameClock, game->state.fuelUsed - lastFuel);
    }
    lastFuel = game->state.fuelUsed;
    if (game->state.running == 0 || game->state.gameClock >= until || !plan.empty()) return;
    if (game->state.gameClock >= nextNote) {
      nextNote += 1000;
      std::fprintf(stderr, "clock %.0f score %.0f fuel %d ammo %d\n", game->state.gameClock, game->state.score,
                   game->state.fuelUsed, game->state.ammoUsed);
    }
    decide();
  }

  void decide() {
    struct Child {
      pid_t pid;
      int fd;
      std::size_t plan;
    };
    const int usedNow = game->state.fuelUsed + game->state.ammoUsed;
    std::vector<double> best(kPlans.size(), -1e300);
    const auto gather = [&](std::vector<Child>& children) {
      for (const Child& c : children) {
        Outlook o{};
        const bool got = ::read(c.fd, &o, sizeof o) == static_cast<ssize_t>(sizeof o);
        ::close(c.fd);
        int status = 0;
        ::waitpid(c.pid, &status, 0);
        if (got && o.value() > best[c.plan]) best[c.plan] = o.value();
        if (got && c.plan == 0 && o.alive == 1 && o.used <= usedNow) lossless = true;
      }
      children.clear();
    };
    lossless = false;
    std::vector<Child> children;
    for (std::size_t p = 0; p < kPlans.size(); ++p) {
      if (p == 1) {
        gather(children);
        if (lossless) break;
      }
      for (const char* r : kRollouts) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork");
        if (pid == 0) {
          ::close(fds[0]);
          reportFd = fds[1];
          fillPlan(kPlans[p]);
          rollout = r;
          rolloutAt = 0;
          lookLeft = horizon;
          lookPasses = 0;
          return;  // the child plays on from here
        }
        ::close(fds[1]);
        children.push_back({pid, fds[0], p});
      }
    }
    gather(children);
    std::size_t chosen = 0;
    for (std::size_t p = 1; p < kPlans.size(); ++p) {
      if (best[p] > best[chosen]) chosen = p;
    }
    fillPlan(kPlans[chosen]);
  }

  void fillPlan(const char* pattern) {
    plan.clear();
    const std::size_t n = std::strlen(pattern);
    for (int i = 0; i < planPasses; ++i) plan.push_back(pattern[static_cast<std::size_t>(i) % n]);
  }
};

// The keys: a fixed start, then the search's passes until the game ends.
// The keys after it (the rank pages, the name, the restart question) are
// found afterwards by replaying the recording with each likely ending.
class SearchPlayer final : public gd::KeyPlayer {
 public:
  // The seed is fixed by how many polls the title screen makes before the
  // key G: each seed count gives another game.
  SearchPlayer(Search& search, long seedPolls) : search_(search) {
    for (const char* k : {"Space", "a", "Enter"}) start_.push_back(keyStep(k));
    if (seedPolls > 0) {
      start_.push_back(idleStep());
      start_.back().idle = seedPolls;
    }
    start_.push_back(keyStep("G"));
    start_.push_back(idleStep());
    for (const char* k : {"Space", "Space", "n", "Space"}) start_.push_back(keyStep(k));
  }

  std::optional<Step> next() override {
    if (!start_.empty()) return take(start_);
    const gd::GameState& s = search_.game->state;
    if (s.running != 0 && s.gameClock < search_.until) {
      switch (search_.nextAction()) {
        case Left: return keyStep("L");
        case Right: return keyStep("R");
        case Fire: return keyStep("F");
        default: return idleStep();
      }
    }
    // Past the clock wanted the game is left to run out, idle.
    if (s.running != 0) return idleStep();
    return std::nullopt;
  }
  void screenReached(const Step&, const gd::TextScreen&) override {}

 private:
  static Step take(std::deque<Step>& q) {
    Step s = q.front();
    q.pop_front();
    return s;
  }
  Search& search_;
  std::deque<Step> start_;
};

class SearchHost final : public gd::Host {
 public:
  explicit SearchHost(Search& search) : search_(search) {}
  void fetchKeys(gd::Keyboard&, bool) override { throw gd::HostClosed{}; }
  void pace(gd::Pace p) override {
    if (p == gd::Pace::GamePass) search_.afterPass();
  }

 private:
  Search& search_;
};

// Fresh drives A and B holding the instruction file, removed at the end.
struct Drives {
  explicit Drives(const fs::path& instructions) {
    root = (fs::temp_directory_path() / "long-game-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) throw std::runtime_error("cannot make temporary drives");
    for (const char* d : {"A", "B"}) {
      fs::create_directory(fs::path(root) / d);
      fs::copy_file(instructions, fs::path(root) / d / "INSTRUC.TXT");
    }
  }
  ~Drives() { fs::remove_all(root); }
  void map(gd::Machine& machine) const {
    machine.drives().map('A', fs::path(root) / "A");
    machine.drives().map('B', fs::path(root) / "B");
  }
  std::string root;
};

struct Ending {
  float clock = 0, score = 0;
  std::string supply;  // what ran out
  std::string placed;  // the name placed in the best ten, if any
};

// Runs the whole program on fresh drives, `search` playing with the keys
// `player` gives (none: only the player's keys), recorded where asked.
Ending play(Search& search, gd::KeyPlayer& player, gd::KeyRecorder* recorder, const fs::path& instructions) {
  SearchHost host(search);
  gd::MachineOptions options;
  options.keyboard.player = &player;
  options.keyboard.recorder = recorder;
  gd::Machine machine(host, std::move(options));
  const Drives drives(instructions);
  drives.map(machine);
  gd::Game game(machine.console());
  search.game = &game;
  Ending end;
  game.bestTen.scorePlaced = [&](int, float, const std::string& n) { end.placed = n; };
  gd::runProgram(game);
  end.clock = game.state.gameClock;
  end.score = game.state.score;
  end.supply = game.state.exhaustedSupply;
  return end;
}

// The name a script places in the best ten when replayed on fresh drives.
std::string placedName(const std::string& script, const fs::path& instructions) {
  std::istringstream in(script);
  gd::headless::ScriptPlayer player(gd::keyscript::parseScript(in));
  Search quiet;
  quiet.until = 0;  // no search: the script's keys only
  return play(quiet, player, nullptr, instructions).placed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: long_game_search OUT.keys [--seed-polls N] [--name NAME] [--until CLOCK] "
                         "[--instructions FILE] [--horizon PASSES] [--verbose 1]\n");
    return 2;
  }
  const std::string out = argv[1];
  std::string name = "BOT";
  long seedPolls = 0;
  fs::path instructions = fs::path(GLIMMER_SOURCE_DIR) / "build/data/INSTRUC.TXT";
  Search search;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--seed-polls") seedPolls = std::atol(argv[i + 1]);
    else if (opt == "--name") name = argv[i + 1];
    else if (opt == "--until") search.until = std::strtof(argv[i + 1], nullptr);
    else if (opt == "--instructions") instructions = argv[i + 1];
    else if (opt == "--horizon") search.horizon = std::atoi(argv[i + 1]);
    else if (opt == "--verbose") search.verbose = std::strcmp(argv[i + 1], "0") != 0;
    else {
      std::fprintf(stderr, "unknown option %s\n", opt.c_str());
      return 2;
    }
  }

  std::ostringstream recorded;
  const pid_t parent = ::getpid();
  {
    gd::KeyRecorder recorder(recorded, "A game played by bench/long_game_search (seed polls " + std::to_string(seedPolls) + ")");
    SearchPlayer player(search, seedPolls);
    const Ending end = play(search, player, &recorder, instructions);
    if (::getpid() != parent) ::_exit(3);  // a child that outlived its look-ahead
    recorder.finish();
    std::fprintf(stderr, "ended at clock %.0f, score %.0f, %lld passes, %s\n", end.clock, end.score,
                 static_cast<long long>(search.passes), end.supply.c_str());
  }
  // Each key comes after an empty poll, as a person's would: the game
  // discards the keys already waiting before some of its waits. A rank page
  // may want one more key before the name.
  for (int pages = 0; pages <= 2; ++pages) {
    std::vector<std::string> keys(static_cast<std::size_t>(pages) + 1, "Space");
    for (char c : name) keys.emplace_back(1, c);
    for (const char* k : {"Enter", "Space", "x", "Enter"}) keys.emplace_back(k);
    std::string script = recorded.str();
    for (const std::string& k : keys) script += "idle 1\nkey " + k + "\n";
    if (placedName(script, instructions) != name) continue;
    std::ofstream file(out, std::ios::binary);
    file << script;
    return file.good() ? 0 : 1;
  }
  std::fprintf(stderr, "no ending placed the name in the best ten\n");
  return 1;
}
