// SPDX-License-Identifier: GPL-3.0-or-later
// The world table's HTTP API, apart from the network: each request's answer
// as a status, headers and a JSON (or recording) body.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "server/storage.h"
#include "server/verifier.h"

namespace gd::server {

struct Reply {
  unsigned status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct ApiOptions {
  ReplayLimits replay;
  std::filesystem::path instructions;  // copied into each replay's drives
};

class Api {
 public:
  Api(Storage& storage, ApiOptions options) : storage_(storage), options_(std::move(options)) {}

  // POST /api/games: verifies the recording and stores what it shows.
  // Blocks for the replay; call it off the network's threads.
  Reply submit(const std::string& recording);
  // GET /api/..., with the request target (path and query); nothing when the
  // path is not the API's.
  std::optional<Reply> get(std::string_view target);

 private:
  Reply best(std::string_view query);
  Reply game(std::int64_t id);
  Reply keys(std::int64_t id);

  Storage& storage_;
  ApiOptions options_;
};

// A reply with {"error": reason}.
// A JSON answer; bytes that are not UTF-8 are replaced, never sent raw.
Reply jsonReply(unsigned status, const nlohmann::json& body);
Reply errorReply(unsigned status, const std::string& reason);

// Where a request target leads in the site folder: nothing for a target that
// is not a plain path below it (.., encoded slashes or NULs, backslashes), or
// for a file that is not there; "/" and folders lead to index.html.
std::optional<std::filesystem::path> siteFile(const std::filesystem::path& root, std::string_view target);
// The Content-Type of a site file, by its extension.
std::string contentTypeOf(const std::filesystem::path& file);

// Requests of one kind allowed per address per minute: a fixed window per
// address, the oldest windows dropped when too many addresses are held.
class AddressLimiter {
 public:
  explicit AddressLimiter(int perMinute) : perMinute_(perMinute) {}
  // Counts the request; false when over the limit (0: no limit). `nowSeconds`
  // is any monotonic clock in seconds.
  bool allow(const std::string& address, std::int64_t nowSeconds);

 private:
  struct Window {
    std::int64_t minute = 0;
    int count = 0;
  };
  static constexpr std::size_t kMaxAddresses = 100'000;
  int perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace gd::server
