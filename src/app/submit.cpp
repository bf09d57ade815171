// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/submit.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "console/key_script.h"

namespace gd {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;
using headless::shownText;

// Checked after each chunk is appended, so a file of exactly 1048576 bytes is sent, while one byte
// more is refused with exit code 2.
constexpr std::uintmax_t kMaxRecording = 1 << 20;  // what a server takes by default

// Integers print as plain digits, and any other JSON value prints as its JSON text: 12.5 shows as
// 12.5, and a string keeps its quotes.
std::string number(const nlohmann::json& v) {
  return v.is_number_integer() ? std::to_string(v.get<long long>()) : v.dump();
}

}  // namespace

bool parseHttpUrl(const std::string& text, HttpUrl& url) {
  const std::string scheme = "http://";
  if (text.rfind(scheme, 0) != 0) return false;
  std::string rest = text.substr(scheme.size());
  const std::size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  // No path, or a path made only of slashes, leaves base empty, so the request target below starts
  // straight at /api/games.
  url.base = slash == std::string::npos ? "" : rest.substr(slash);
  while (!url.base.empty() && url.base.back() == '/') url.base.pop_back();
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    url.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      url.port = authority.substr(close + 2);
    }
  } else {
    const std::size_t colon = authority.rfind(':');
    url.host = authority.substr(0, colon);
    if (colon != std::string::npos) url.port = authority.substr(colon + 1);
  }
  return !url.host.empty() && !url.port.empty() && url.port.find_first_not_of("0123456789") == std::string::npos;
}

void addSubmitOptions(CLI::App& app, SubmitSettings& settings) {
  auto* submit = app.add_option("--submit", settings.file,
                                "Send a recording made with --record to the world best ten, which replays it; "
                                "prints the verified games and ranks")
                     ->type_name("FILE");
  // needs(submit) makes CLI11 reject --server given without --submit. The help text shows
  // settings.server as it stands when this runs.
  app.add_option("--server", settings.server, "The world best ten's address for --submit (default " +
                                                  settings.server + ")")
      ->type_name("URL")
      ->needs(submit);
}

int submitRecording(const SubmitSettings& settings) {
  HttpUrl url;
  if (!parseHttpUrl(settings.server, url)) {
    std::cerr << "glimmerdome: --server " << shownText(settings.server) << ": expected http://HOST[:PORT]\n";
    return 2;
  }
  std::ifstream in(settings.file, std::ios::binary);
  if (!in) {
    std::cerr << "glimmerdome: cannot read " << shownText(settings.file) << "\n";
    return 2;
  }
  std::string body;
  char chunk[65536];
  // The test also passes on the last, short read: read has failed with end of file, but gcount
  // still reports those bytes.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    body.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (body.size() > kMaxRecording) {
      std::cerr << "glimmerdome: " << shownText(settings.file) << " is larger than " << kMaxRecording
                << " bytes, more than a server takes\n";
      return 2;
    }
  }
  // bad() tells a read error apart from the end of file that stopped the loop.
  if (in.bad()) {
    std::cerr << "glimmerdome: cannot read " << shownText(settings.file) << "\n";
    return 2;
  }

  http::response<http::string_body> response;
  try {
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(120));
    stream.connect(tcp::resolver(io).resolve(url.host, url.port));
    // Version 11 is HTTP/1.1, and a base of /table makes the target /table/api/games.
    http::request<http::string_body> request(http::verb::post, url.base + "/api/games", 11);
    request.set(http::field::host, url.host);
    request.set(http::field::content_type, "text/plain; charset=utf-8");
    request.set(http::field::user_agent, "glimmerdome");
    request.body() = std::move(body);
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A reply body over 16 MiB makes the read throw, which ends in the catch below with exit code
    // 2.
    parser.body_limit(16 * 1024 * 1024);
    http::read(stream, buffer, parser);
    response = parser.release();
    beast::error_code ignored;
    // Errors on closing are dropped, because the reply has already been read in full.
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  } catch (const std::exception& e) {
    std::cerr << "glimmerdome: " << shownText(settings.server) << ": " << shownText(e.what()) << "\n";
    return 2;
  }

  const unsigned status = response.result_int();
  // allow_exceptions is false, so a body that is not JSON yields a discarded value, which is not
  // an object and fails the checks below.
  const nlohmann::json reply = nlohmann::json::parse(response.body(), nullptr, false);
  // 201 prints as newly verified and 200 as already in the table, and both must carry a games
  // array.
  if (status == 200 || status == 201) {
    if (!reply.is_object() || !reply.contains("games") || !reply["games"].is_array()) {
      std::cerr << "glimmerdome: " << shownText(settings.server) << " answered what is not a world best ten\n";
      return 2;
    }
    std::cout << (status == 201 ? "Verified" : "Already in the table") << ":\n";
    for (const auto& g : reply["games"]) {
      std::cout << "  " << shownText(g.value("name", "")) << " - " << number(g.value("score", nlohmann::json(0)))
                << " - rank " << number(g.value("rank", nlohmann::json(0))) << " (game "
                << number(g.value("id", nlohmann::json(0))) << ")\n";
    }
    return 0;
  }
  // Without a JSON error string, the HTTP reason phrase is shown instead, such as Not Found for
  // 404.
  std::string reason = reply.is_object() && reply.contains("error") && reply["error"].is_string()
                           ? reply["error"].get<std::string>()
                           : std::string(response.reason());
  std::cout << "Refused (" << status << "): " << shownText(reason) << "\n";
  // 1 keeps a refusal apart from the usage and I/O errors above, which return 2.
  return 1;
}

}  // namespace gd
