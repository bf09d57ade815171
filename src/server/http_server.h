// SPDX-License-Identifier: GPL-3.0-or-later
// The server's network side: HTTP/1.1 over Boost.Beast, asynchronous, a few
// threads for every connection; replays run in their own bounded pool.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "server/api.h"
#include "server/live.h"

namespace gd::server {

struct ServerOptions {
  std::string address = "127.0.0.1";
  unsigned short port = 8037;
  std::filesystem::path site;           // the page's files; empty: the API alone
  std::size_t maxBody = 1 << 20;        // bytes of a submitted recording
  int requestSeconds = 10;              // to send a whole request (and the idle time between two)
  int maxVerifications = 2;             // replays at once; more are refused with 503
  int submissionsPerMinute = 30;        // per client address (0: no limit)
  int threads = 1;                      // network threads
  LiveOptions live;                     // games watched as they are played
};

class HttpServer {
 public:
  explicit HttpServer(ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket; throws std::runtime_error saying why. The
  // port actually bound (for port 0) is port() after this.
  void bind();
  unsigned short port() const;
  // Serves the API (and the site) until SIGINT or SIGTERM.
  void run(Api& api);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace gd::server
