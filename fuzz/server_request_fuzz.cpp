// SPDX-License-Identifier: GPL-3.0-or-later
// What the world best ten's server makes of a client's bytes: an HTTP request
// parsed by Beast with the server's limits, its target routed to the API or
// the site folder, and its body verified as a recording with small bounds.
// Every answer is a status the API documents with a JSON body, a site file
// is inside the folder, and a refusal's reason holds no control byte.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "harness.h"
#include "server/api.h"
#include "server/storage.h"
#include "server/verifier.h"

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;

struct Fixture {
  fs::path site;
  std::unique_ptr<gd::server::Storage> storage;
  std::unique_ptr<gd::server::Api> api;

  Fixture() {
    site = fs::temp_directory_path() / ("glimmerdome-fuzz-site-" + std::to_string(::getpid()));
    fs::create_directories(site / "sub");
    std::ofstream(site / "index.html") << "home";
    std::ofstream(site / "sub" / "page.js") << "js";
    storage = gd::server::openStorage(":memory:");
    storage->submit("h", "keys", {{.score = 20, .name = "ACE", .clock = 9, .passes = 9, .ended = "AMMO", .key = ""}});
    api = std::make_unique<gd::server::Api>(*storage, gd::server::ApiOptions{});
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(site, ec);
  }
};

bool clean(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Fixture fixture;
  http::request_parser<http::string_body> parser;
  parser.eager(true);
  parser.header_limit(16 * 1024);
  parser.body_limit(1 << 20);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(data, size), ec);
  if (!ec && !parser.is_done()) parser.put_eof(ec);
  if (ec || !parser.is_done()) return 0;
  const http::request<http::string_body>& request = parser.get();
  const std::string target(request.target());

  if (std::optional<gd::server::Reply> reply = fixture.api->get(target)) {
    FUZZ_CHECK(reply->status == 200 || reply->status == 400 || reply->status == 404, target);
    if (reply->contentType == "application/json") {
      FUZZ_CHECK(nlohmann::json::accept(reply->body), reply->body);
    }
  } else if (std::optional<fs::path> file = gd::server::siteFile(fixture.site, target)) {
    const std::string inside = fs::canonical(fixture.site).string() + "/";
    FUZZ_CHECK(file->string().rfind(inside, 0) == 0, target + " -> " + file->string());
  }

  gd::server::ReplayLimits limits;
  limits.maxSteps = 20'000;
  const gd::server::Verdict verdict = gd::server::verifyRecording(request.body(), limits, {});
  FUZZ_CHECK(verdict.status == 200 || verdict.status == 400 || verdict.status == 422, verdict.reason);
  FUZZ_CHECK(clean(verdict.reason), verdict.reason);
  for (const gd::server::VerifiedGame& g : verdict.games) FUZZ_CHECK(clean(g.name), g.name);
  return 0;
}
