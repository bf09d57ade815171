// SPDX-License-Identifier: GPL-3.0-or-later
// glimmerdome-server: the world best ten, where every score is proven by
// replaying the recording it came from.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "console/key_script.h"
#include "console/shipped_data.h"
#include "server/http_server.h"
#include "server/storage.h"

namespace {

using gd::headless::shownText;

// A server started as root gives it up before it touches the database or a
// client's bytes: it runs as `user` (and its groups), or not at all.
bool dropRoot(const std::string& user) {
  // An effective uid other than 0 means there is no root to give up, so the server carries on as
  // whoever started it.
  if (::geteuid() != 0) return true;
  if (user.empty()) {
    std::cerr << "glimmerdome-server: refusing to run as root; give --user NAME (such as nobody) to run as, "
                 "or use the systemd unit, which runs it as a dynamic user\n";
    return false;
  }
  // A missing account, or one whose uid is 0, would leave the process with root powers, so both
  // are refused.
  const passwd* pw = ::getpwnam(user.c_str());
  if (pw == nullptr || pw->pw_uid == 0) {
    std::cerr << "glimmerdome-server: --user " << shownText(user) << ": no such unprivileged user\n";
    return false;
  }
  // initgroups and setgid need root, so they must come before setuid. Once setuid has run, a
  // setuid(0) that succeeds would mean root can be taken back, so that success is treated as
  // failure too.
  if (::initgroups(pw->pw_name, pw->pw_gid) != 0 || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0 ||
      ::setuid(0) == 0) {
    std::cerr << "glimmerdome-server: cannot become " << shownText(user) << "\n";
    return false;
  }
  return true;
}

bool splitListen(const std::string& listen, std::string& address, unsigned short& port) {
  const std::size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon + 1 == listen.size()) return false;
  address = listen.substr(0, colon);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  const std::string digits = listen.substr(colon + 1);
  // At most five digits, all of them 0-9, keeps stoul from throwing or accepting a sign or spaces.
  // The check below then rejects values such as 99999.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long p = std::stoul(digits);
  if (p > 65535) return false;
  port = static_cast<unsigned short>(p);
  // An address left empty, as in ":8037", fails here, even though port has already been written.
  return !address.empty();
}

}  // namespace

// Returns 2 for a malformed --listen and 1 for any failure after parsing, each with a message on
// stderr.
int main(int argc, char** argv) {
  CLI::App app{"glimmerdome-server: the world best ten, every score proven by replaying its recording"};
  std::string db = "world.db";
  std::string listen = "127.0.0.1:8037";
  std::string site;
  std::string user;
  std::string instructions;
  gd::server::ServerOptions options;
  gd::server::ApiOptions api;
  app.add_option("--db", db, "SQLite file, or postgresql://... for PostgreSQL")->capture_default_str();
  app.add_option("--listen", listen, "ADDR:PORT to listen on (port 0: any free port, printed on start)")
      ->capture_default_str();
  app.add_option("--site", site, "Serve the web page's files from this folder");
  app.add_option("--user", user, "Run as this user when started as root");
  app.add_option("--instructions", instructions, "The instruction file for replays' drives (default: the shipped one)");
  app.add_option("--max-body", options.maxBody, "Bytes a submitted recording may hold")->capture_default_str();
  app.add_option("--request-time", options.requestSeconds, "Seconds to send a whole request")
      ->check(CLI::Range(1, 3600))
      ->capture_default_str();
  app.add_option("--max-replays", options.maxVerifications, "Replays at once; more are answered 503")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--submissions-per-minute", options.submissionsPerMinute,
                 "Submissions per client address per minute (0: no limit)")
      ->check(CLI::Range(0, 1000000))
      ->capture_default_str();
  app.add_option("--threads", options.threads, "Network threads")->check(CLI::Range(1, 64))->capture_default_str();
  app.add_option("--max-steps", api.replay.maxSteps, "Paced steps a replay may take")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40))
      ->capture_default_str();
  app.add_option("--max-cpu-ms", api.replay.maxCpuMs, "CPU milliseconds a replay may take")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{3600000}))
      ->capture_default_str();
  app.add_option("--live-games", options.live.maxGames, "Games watched live at once")
      ->check(CLI::Range(std::size_t{0}, std::size_t{100000}))
      ->capture_default_str();
  app.add_option("--live-viewers", options.live.maxViewers, "Viewers of live games at once")
      ->check(CLI::Range(std::size_t{0}, std::size_t{10000000}))
      ->capture_default_str();
  app.add_option("--live-idle", options.live.idleSeconds, "Seconds a live game may send nothing before it is ended")
      ->check(CLI::Range(1, 86400))
      ->capture_default_str();
  app.add_option("--live-rate", options.live.bytesPerSecond, "Bytes a second a live game's stream may send")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 30))
      ->capture_default_str();
  app.add_option("--live-burst", options.live.burstBytes, "Bytes a live game's stream may send at once above its rate")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 30))
      ->capture_default_str();
  app.add_option("--live-max-bytes", options.live.maxGameBytes, "Bytes of steps one live game may stream")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 34))
      ->capture_default_str();
  app.add_option("--live-viewer-queue", options.live.viewerQueueBytes,
                 "Unsent bytes past which a viewer that does not keep up is dropped")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 34))
      ->capture_default_str();
  app.add_option("--live-starts-per-minute", options.live.startsPerMinute,
                 "Live games started per client address per minute (0: no limit)")
      ->check(CLI::Range(0, 1000000))
      ->capture_default_str();
  // On a parse error or --help this returns from main with CLI11's exit code, before any socket or
  // database is touched.
  CLI11_PARSE(app, argc, argv);

  if (!splitListen(listen, options.address, options.port)) {
    std::cerr << "glimmerdome-server: --listen " << shownText(listen) << ": expected ADDR:PORT\n";
    return 2;
  }
  options.site = site;
  // An empty --instructions means the shipped instruction file.
  api.instructions = instructions.empty() ? gd::shippedInstructions() : std::filesystem::path(instructions);
  // Live games are replayed with the same limits and instruction file as submitted recordings.
  // These are copied only after parsing so that command-line values reach both.
  options.live.replay = api.replay;
  options.live.instructions = api.instructions;
  try {
    // The socket is bound first (a low port may need root), then root is
    // given up before the database is opened.
    gd::server::HttpServer server(options);
    server.bind();
    if (!dropRoot(user)) return 1;
    // Storage is opened only after dropRoot has succeeded, so database files are created and
    // opened as the unprivileged user.
    std::unique_ptr<gd::server::Storage> storage = gd::server::openStorage(db);
    gd::server::Api handler(*storage, api);
    // server.port() is printed instead of options.port so that with port 0 the port actually bound
    // is shown.
    std::cout << "glimmerdome-server: listening on " << options.address << ":" << server.port() << std::endl;
    server.run(handler);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "glimmerdome-server: " << shownText(e.what()) << "\n";
    return 1;
  }
}
