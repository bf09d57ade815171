// SPDX-License-Identifier: GPL-3.0-or-later
// Games watched as they are played. A player's page starts a live game (an
// id, and a token only the player holds), appends its recording's new steps
// in numbered chunks and ends it; viewers receive the steps so far and then
// each new chunk as Server-Sent Events, and run the same core on them. The
// server replays each live game itself, so the score a listing shows is what
// a replay shows, never what the player says. Live games are held in this
// process's memory only.
#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/api.h"
#include "server/verifier.h"

namespace gd::server {

struct LiveOptions {
  std::size_t maxGames = 64;            // live games at once; more are refused with 503
  std::size_t maxViewers = 20'000;      // viewers at once, over all games
  std::size_t maxGameBytes = 1 << 20;   // the steps of one game (a submittable recording)
  std::size_t maxChunkBytes = 64 << 10; // one append
  std::size_t bytesPerSecond = 2048;    // a stream's steady rate of steps ...
  std::size_t burstBytes = 128 << 10;   // ... and what it may send at once above it
  int idleSeconds = 120;                // a game with no append this long is ended
  std::size_t viewerQueueBytes = 256 << 10;  // a viewer's unsent bytes past which it is dropped
  int startsPerMinute = 10;             // live games started per client address
  ReplayLimits replay;                  // the server's own replay of each game
  std::filesystem::path instructions;   // for that replay's drives
};

// A request for a live path, apart from the network.
struct LiveRequest {
  std::string_view method;         // "GET", "POST", ...
  std::string_view target;         // path and query
  std::string_view authorization;  // the Authorization header
  std::string_view body;
  std::string address;             // the client's, for the start limit
};

class LiveHub {
 public:
  LiveHub(boost::asio::io_context& io, LiveOptions options);
  ~LiveHub();
  LiveHub(const LiveHub&) = delete;
  LiveHub& operator=(const LiveHub&) = delete;

  // /live and /api/live...: the paths this hub answers.
  static bool isLivePath(std::string_view target);
  // GET /api/live/ID/stream: a viewer's stream (see watch).
  static bool isStream(std::string_view target);

  // Every live request but a stream: start, append, end, the list.
  Reply handle(const LiveRequest& request);

  // A viewer's stream: an error reply when it cannot be watched (no such
  // game, too many viewers); otherwise nothing, and watch() must follow.
  std::optional<Reply> checkWatch(std::string_view target);
  // Takes the viewer's socket: sends the response header, the chunks after
  // `lastEventId` (all of them when empty), then each new one as it comes.
  void watch(std::string_view target, std::string_view lastEventId, boost::asio::ip::tcp::socket socket);

  // Ends every game (its viewers get the end) and waits for their replays.
  void stop();

  std::size_t viewers() const;

  struct Impl;  // shared with the viewers' connections

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace gd::server
