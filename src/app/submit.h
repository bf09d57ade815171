// SPDX-License-Identifier: GPL-3.0-or-later
// --submit: sends a recording to a world best ten server, which replays it
// and answers with the games it verified and their ranks.
#pragma once
#include <string>

#include <CLI/CLI.hpp>

namespace gd {

struct SubmitSettings {
  std::string file;                               // --submit FILE
  std::string server = "http://127.0.0.1:8037";   // --server URL
};

void addSubmitOptions(CLI::App& app, SubmitSettings& settings);

// A server's address: http://HOST[:PORT][/PATH]; a TLS server is reached
// through http on a local proxy, or directly where it also listens on plain
// http.
struct HttpUrl {
  std::string host;
  std::string port = "80";
  std::string base;  // the path, without a trailing slash
};
bool parseHttpUrl(const std::string& text, HttpUrl& url);

// Prints the verified games and ranks, or the server's reason. Returns 0 when
// accepted, 1 when refused, 2 for a usage or I/O error (said on standard error).
int submitRecording(const SubmitSettings& settings);

}  // namespace gd
