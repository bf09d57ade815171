// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/api.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace gd::server {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Scores and clocks are singles of whole values as a rule: shown without a
// fraction then.
json number(double v) {
  // Whole values below 9e15 go out as JSON integers, so a score of 1200.0 appears as 1200. NaN,
  // infinities and fractions such as 12.5 stay doubles. The bound keeps the int64 cast in range
  // and below 2^53, where doubles stop holding every whole number.
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15) return static_cast<std::int64_t>(v);
  return v;
}

// Reads the whole view as a signed decimal. "42" gives 42, while "", "4x", " 42" or a value past
// int64 give nothing. A leading minus is accepted, so callers check the sign themselves.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// The keys field is the path that get() routes to keys() for this same id.
json gameJson(const StoredGame& g) {
  return {{"id", g.id},
          {"score", number(g.game.score)},
          {"name", g.game.name},
          {"rank", g.rank},
          {"clock", number(g.game.clock)},
          {"passes", g.game.passes},
          {"ended", g.game.ended},
          {"date", g.date},
          {"keys", "/api/games/" + std::to_string(g.id) + "/keys"}};
}

// Returns -1 for anything but a hex digit in either case, which siteFile takes as a malformed
// escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Reply jsonReply(unsigned status, const json& body) {
  Reply r;
  r.status = status;
  // An indent of -1 gives compact output, and the replace handler turns invalid UTF-8 in a name
  // into U+FFFD instead of throwing.
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

Reply errorReply(unsigned status, const std::string& reason) { return jsonReply(status, {{"error", reason}}); }

Reply Api::submit(const std::string& recording) {
  // The recording is replayed under the configured limits before anything is stored. Any verdict
  // other than 200 is passed on as the reply's status with its reason.
  const Verdict verdict = verifyRecording(recording, options_.replay, options_.instructions);
  if (verdict.status != 200) return errorReply(static_cast<unsigned>(verdict.status), verdict.reason);
  const Submitted stored = storage_.submit(contentHash(recording), recording, verdict.games);
  json games = json::array();
  for (const StoredGame& g : stored.games) {
    games.push_back({{"id", g.id}, {"score", number(g.game.score)}, {"name", g.game.name}, {"rank", g.rank}});
  }
  // The created flag chooses between the two answers: 201 when storage made a new entry, 200
  // otherwise.
  return jsonReply(stored.created ? 201 : 200, {{"games", games}});
}

std::optional<Reply> Api::get(std::string_view target) {
  // Splits at the first '?', so "/api/best?limit=5" gives path "/api/best" and query "limit=5".
  const std::size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  if (path == "/api/best") return best(query);
  constexpr std::string_view kGames = "/api/games/";
  // Unmatched paths under /api/ get a JSON 404 here. Any other path gives nothing, so the caller
  // can serve a site file.
  if (path.rfind(kGames, 0) != 0) {
    if (path.rfind("/api/", 0) == 0 || path == "/api") return errorReply(404, "no such API path");
    return std::nullopt;
  }
  std::string_view rest = path.substr(kGames.size());
  bool wantKeys = false;
  // Only "/keys" may follow the id. "/api/games/7/keys" sets wantKeys with rest "7", while
  // "/api/games/7/" or "/api/games/7/x" answer 404.
  if (const std::size_t slash = rest.find('/'); slash != std::string_view::npos) {
    if (rest.substr(slash) != "/keys") return errorReply(404, "no such API path");
    wantKeys = true;
    rest = rest.substr(0, slash);
  }
  const std::optional<std::int64_t> id = wholeNumber(rest);
  // Zero, negative and non-numeric ids all answer as a missing game.
  if (!id || *id <= 0) return errorReply(404, "no such game");
  return wantKeys ? keys(*id) : game(*id);
}

Reply Api::best(std::string_view query) {
  std::int64_t limit = 10;
  // Only limit pairs are read and other pairs are skipped. Of several valid limits the last wins:
  // "limit=5&limit=20" gives 20.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.rfind("limit=", 0) == 0) {
      const std::optional<std::int64_t> n = wholeNumber(pair.substr(6));
      // Values such as 0, 1001 or "abc" are refused with 400, not clamped.
      if (!n || *n < 1 || *n > 1000) return errorReply(400, "limit must be a whole number from 1 to 1000");
      limit = *n;
    }
  }
  json entries = json::array();
  // The limit is at most 1000 here, so the narrowing cast keeps its value.
  for (const StoredGame& g : storage_.best(static_cast<int>(limit))) {
    entries.push_back({{"rank", g.rank},
                       {"score", number(g.game.score)},
                       {"name", g.game.name},
                       {"date", g.date},
                       {"game", g.id}});
  }
  return jsonReply(200, {{"entries", entries}});
}

Reply Api::game(std::int64_t id) {
  const std::optional<StoredGame> g = storage_.game(id);
  if (!g) return errorReply(404, "no such game");
  return jsonReply(200, gameJson(*g));
}

Reply Api::keys(std::int64_t id) {
  std::optional<std::string> recording = storage_.recording(id);
  if (!recording) return errorReply(404, "no such game");
  Reply r;
  // The recording goes out as plain text, byte for byte, not wrapped in JSON.
  r.contentType = "text/plain; charset=utf-8";
  r.body = std::move(*recording);
  return r;
}

std::optional<fs::path> siteFile(const fs::path& root, std::string_view target) {
  // Query and fragment are cut first, so "/a.html?x=1#top" is looked up as "/a.html".
  const std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      // An escape needs two characters after '%'. A trailing "%4" or "%" refuses the target rather
      // than passing through.
      if (i + 2 >= path.size()) return std::nullopt;
      const int hi = hexDigit(path[i + 1]);
      const int lo = hexDigit(path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      // An encoded slash would hide a segment from the check below.
      if (c == '/') return std::nullopt;
      i += 2;
    }
    // The test runs on the decoded character, so NUL and backslash are refused whether literal or
    // written as %00 or %5C.
    if (c == '\0' || c == '\\') return std::nullopt;
    decoded += c;
  }
  fs::path relative;
  std::size_t start = 1;
  // Walks the segments after the leading slash. Empty segments from "//" are skipped, so
  // "/img//a.png" becomes "img/a.png".
  while (start <= decoded.size()) {
    const std::size_t end = std::min(decoded.find('/', start), decoded.size());
    const std::string segment = decoded.substr(start, end - start);
    if (segment == ".." || segment == ".") return std::nullopt;
    if (!segment.empty()) {
      if (segment[0] == '.') return std::nullopt;  // no hidden files
      relative /= segment;
    }
    start = end + 1;
  }
  std::error_code ec;
  // The root is made canonical so the prefix test below compares two resolved paths.
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  fs::path file = base / relative;
  // A folder, and the root itself for "/", is served through its index.html.
  if (fs::is_directory(file, ec)) file /= "index.html";
  // A link inside the folder must not lead out of it.
  const fs::path real = fs::canonical(file, ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  // The trailing slash keeps a sibling folder whose name starts with the root's, such as
  // /srv/site2 beside /srv/site, from passing the prefix test.
  const std::string realText = real.string(), baseText = base.string() + "/";
  if (realText.rfind(baseText, 0) != 0) return std::nullopt;
  return real;
}

std::string contentTypeOf(const fs::path& file) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".wasm", "application/wasm"},
      {".png", "image/png"},                 {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"}, {".TXT", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},             {".ico", "image/x-icon"},
      {".keys", "text/plain; charset=utf-8"}, {".webmanifest", "application/manifest+json"},
  };
  // Extensions match exactly and case matters: ".TXT" has its own entry, while ".HTML" falls
  // through to application/octet-stream.
  const std::string ext = file.extension().string();
  for (const auto& [e, type] : kTypes) {
    if (ext == e) return type;
  }
  return "application/octet-stream";
}

bool AddressLimiter::allow(const std::string& address, std::int64_t nowSeconds) {
  if (perMinute_ <= 0) return true;
  // Windows are whole minutes of nowSeconds, so requests at seconds 59 and 60 count in different
  // windows.
  const std::int64_t minute = nowSeconds / 60;
  std::lock_guard lock(mutex_);
  // Only a new address meets the cap. It first makes a pass that erases every window from an
  // earlier minute. An address already held is never refused by the cap.
  if (windows_.size() >= kMaxAddresses && windows_.find(address) == windows_.end()) {
    for (auto it = windows_.begin(); it != windows_.end();) {
      it = it->second.minute < minute ? windows_.erase(it) : std::next(it);
    }
    if (windows_.size() >= kMaxAddresses) return false;  // a flood of addresses this very minute
  }
  Window& w = windows_[address];
  // A window left from an earlier minute restarts at count 0 for this minute.
  if (w.minute != minute) w = {minute, 0};
  // With perMinute 30, the 31st request in one minute is refused and not counted.
  if (w.count >= perMinute_) return false;
  ++w.count;
  return true;
}

}  // namespace gd::server
