// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/live.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/key_recorder.h"
#include "console/key_script.h"
#include "game/game_state.h"

namespace gd::server {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;
using Text = std::shared_ptr<const std::string>;

// Ids are 8 random bytes (16 hex digits) and tokens 32 bytes (64 hex digits).
constexpr std::size_t kIdBytes = 8;
constexpr std::size_t kTokenBytes = 32;

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  // Bytes come from OpenSSL's generator. When it fails, this throws rather than go on with bytes
  // it did not fill.
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) throw std::runtime_error("no random bytes");
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : raw) {
    // The high nibble goes first, so a byte 0x3c becomes "3c".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

bool isHexId(std::string_view text) {
  // Only exactly 16 lowercase hex digits pass, the form randomHex makes for ids.
  return text.size() == kIdBytes * 2 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// UTC at one-second resolution. The fields are fixed width, so these strings sort in time order;
// the live list sorts on them.
std::string utcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[32];
  // The 32-byte buffer holds the 20 characters of this format and its NUL.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

Reply withHeader(Reply r, const char* name, std::string value) {
  r.headers.emplace_back(name, std::move(value));
  return r;
}

json number(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15) return static_cast<std::int64_t>(v);
  return v;
}

// A stream's bytes against a steady rate with a burst allowance.
class TokenBucket {
 public:
  // The bucket starts full, so a new stream may send burst bytes at once.
  TokenBucket(std::size_t perSecond, std::size_t burst)
      : perSecond_(static_cast<double>(perSecond)), burst_(static_cast<double>(burst)), tokens_(burst_) {}
  // Refills by elapsed seconds times the rate, capped at burst, then takes all or nothing. At 1000
  // a second, burst 4000 and 500 tokens left, a 700-byte chunk 0.1 s later finds 600 and is
  // refused, and 600 remain.
  bool take(std::size_t bytes, SteadyClock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    tokens_ = std::min(burst_, tokens_ + seconds * perSecond_);
    if (static_cast<double>(bytes) > tokens_) return false;
    tokens_ -= static_cast<double>(bytes);
    return true;
  }

 private:
  double perSecond_, burst_, tokens_;
  SteadyClock::time_point last_ = SteadyClock::now();
};

// The server's own replay of one live game, on a thread of its own: it
// waits for each step as the stream brings it, so what it shows (the score
// so far, the names typed) is what every viewer's replay shows.
class Follower final : public KeyPlayer {
 public:
  Follower(const ReplayLimits& limits, const std::filesystem::path& instructions) {
    // The thread starts at construction and runs replaySteps with this object as its keyboard, so
    // every key the game reads comes through next().
    thread_ = std::thread([this, limits, instructions] {
      Verdict verdict;
      try {
        verdict = replaySteps(*this, limits, instructions, [this](Game& game) {
          // The game pointer is kept so next() can read the score while the game plays.
          game_ = &game;
          auto placed = game.bestTen.scorePlaced;
          // The game's own callback still runs first; then the typed name is kept in shown form
          // for the live list.
          game.bestTen.scorePlaced = [this, placed](int rank, float score, const std::string& name) {
            placed(rank, score, name);
            std::lock_guard lock(mutex_);
            name_ = keyscript::shownText(name);
          };
        });
      } catch (const std::exception& e) {
        verdict.status = 500;
        verdict.reason = e.what();
      }
      // After the replay, the game pointer is cleared and a non-200 verdict's reason is kept as
      // the failure. The last game's name replaces any shown before, and done_ lets the sweep end
      // the live game.
      std::lock_guard lock(mutex_);
      game_ = nullptr;
      if (verdict.status != 200) failure_ = verdict.reason;
      if (!verdict.games.empty()) name_ = verdict.games.back().name;
      done_ = true;
    });
  }
  ~Follower() override {
    // close() comes first, so a next() waiting for steps returns nothing and the replay can end;
    // only then is the thread joined.
    close();
    if (thread_.joinable()) thread_.join();
  }
  Follower(const Follower&) = delete;
  Follower& operator=(const Follower&) = delete;

  void push(std::vector<keyscript::Step> steps) {
    std::lock_guard lock(mutex_);
    // Steps keep their order and are appended under the lock before the replay thread is woken.
    for (keyscript::Step& s : steps) queue_.push_back(std::move(s));
    wake_.notify_one();
  }
  void close() {
    std::lock_guard lock(mutex_);
    // After close, next() still hands out the queued steps and returns nothing once they run out,
    // which ends the replay.
    closed_ = true;
    wake_.notify_one();
  }
  bool done() {
    std::lock_guard lock(mutex_);
    return done_;
  }
  std::string failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }
  std::pair<double, std::string> shown() {
    // Read from request threads while the replay runs, hence the lock.
    std::lock_guard lock(mutex_);
    return {score_, name_};
  }

  // On the replay's thread, as the keyboard reads.
  std::optional<keyscript::Step> next() override {
    std::unique_lock lock(mutex_);
    // The score is sampled on the replay thread each time the game asks for a key, so the list
    // shows it as of the last key read.
    if (game_ != nullptr) score_ = game_->state.score;
    // Blocks the replay until a step arrives or the game is closed.
    wake_.wait(lock, [this] { return !queue_.empty() || closed_; });
    if (queue_.empty()) return std::nullopt;
    keyscript::Step step = std::move(queue_.front());
    queue_.pop_front();
    return step;
  }
  void screenReached(const keyscript::Step&, const TextScreen&) override {}  // only key and idle steps come

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<keyscript::Step> queue_;
  bool closed_ = false;
  bool done_ = false;
  Game* game_ = nullptr;  // while it plays; read on the replay's thread only
  double score_ = 0;
  std::string name_;
  std::string failure_;
  std::thread thread_;
};

class Viewer;

struct Event {
  // The chunk number, compared with a viewer's Last-Event-ID to pick the backlog.
  std::int64_t seq;
  Text text;
};

// Every field after construction is read and changed under the hub's mutex. nextSeq is the chunk
// number expected next; bytes totals the accepted chunks against maxGameBytes.
struct LiveGame {
  std::string id;
  std::string token;
  std::string started = utcNow();
  SteadyClock::time_point lastAppend = SteadyClock::now();
  std::int64_t nextSeq = 0;
  std::size_t bytes = 0;
  TokenBucket bucket;
  // Every chunk's text is kept for the game's life, so a late viewer gets the whole stream;
  // maxGameBytes bounds it.
  std::vector<Event> events;
  std::unordered_set<std::shared_ptr<Viewer>> viewers;
  std::unique_ptr<Follower> follower;

  LiveGame(const LiveOptions& o) : bucket(o.bytesPerSecond, o.burstBytes) {}
};

}  // namespace

// Shared-owned, so the sweep timer and viewers hold weak pointers and do nothing once the hub is
// gone. One mutex guards the games, the retired replays, and each game's viewers, events and
// counters.
struct LiveHub::Impl : std::enable_shared_from_this<LiveHub::Impl> {
  asio::io_context& io;
  LiveOptions options;
  asio::steady_timer sweepTimer;
  AddressLimiter starts;
  mutable std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<LiveGame>> games;
  std::vector<std::unique_ptr<Follower>> retired;  // ended games' replays, finishing
  // Raised in watch and lowered in each Viewer's destructor. It is read without the lock.
  std::atomic<std::size_t> viewerCount{0};
  bool stopped = false;

  Impl(asio::io_context& context, LiveOptions o)
      : io(context), options(std::move(o)), sweepTimer(context), starts(options.startsPerMinute) {}

  void sweep();
  void endLocked(const std::shared_ptr<LiveGame>& game, const std::string& reason);
  void removeViewer(const std::string& id, const std::shared_ptr<Viewer>& viewer);
};

namespace {

// One viewer's connection: a bounded queue of shared chunks written in
// order; a viewer whose unsent bytes pass the bound is dropped, so a slow
// one never holds the others back. Runs on its socket's executor.
class Viewer : public std::enable_shared_from_this<Viewer> {
 public:
  Viewer(tcp::socket socket, std::weak_ptr<LiveHub::Impl> hub, std::string gameId, std::size_t bound)
      : socket_(std::move(socket)), hub_(std::move(hub)), gameId_(std::move(gameId)), bound_(bound) {}
  ~Viewer() {
    if (auto hub = hub_.lock()) hub->viewerCount.fetch_sub(1);
  }

  void start(std::vector<Text> backlog) {
    std::size_t backlogBytes = 0;
    for (Text& t : backlog) {
      backlogBytes += t->size();
      queue_.push_back(std::move(t));
    }
    // With bound 65536 and a 200000-byte backlog, the allowance starts at 265536 and falls back
    // toward the bound as writes complete.
    queued_ = backlogBytes;
    // The stream so far is let in whole, however large; the bound holds for
    // what comes after it.
    allowance_ = bound_ + backlogBytes;
    watchForClose();
    write();
  }
  void push(Text text) {
    if (closed_) return;
    queued_ += text->size();
    queue_.push_back(std::move(text));
    // The chunk is queued before the test; drop then clears the queue and closes the socket.
    if (queued_ > allowance_) return drop();
    write();
  }
  void finish(Text last) {
    finishing_ = true;
    push(std::move(last));
  }
  auto executor() { return socket_.get_executor(); }

 private:
  // At most one write is in flight. Chunks that arrive meanwhile wait in queue_ and leave together
  // in the next gathered write.
  void write() {
    if (writing_ || closed_) return;
    if (queue_.empty()) {
      if (finishing_) shutdown();
      return;
    }
    writing_ = true;
    // inFlight_ holds the shared texts, so the buffers stay valid until the write completes.
    inFlight_.assign(queue_.begin(), queue_.end());
    queue_.clear();
    buffers_.clear();
    for (const Text& t : inFlight_) buffers_.emplace_back(asio::buffer(*t));
    asio::async_write(socket_, buffers_, [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
      self->writing_ = false;
      self->inFlight_.clear();
      if (ec) return self->drop();
      self->queued_ -= n;
      // The allowance shrinks by the bytes written but never below the bound: 265536 less 200000
      // written leaves 65536.
      self->allowance_ = std::max(self->bound_, self->allowance_ > n ? self->allowance_ - n : 0);
      self->write();
    });
  }
  // A viewer sends nothing after its request: the end of its input (or any
  // byte) means it has gone.
  void watchForClose() {
    // Any completion, whether data, end of file or an error, drops the viewer. The read stays
    // pending for the whole stream.
    socket_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](boost::system::error_code, std::size_t) {
      self->drop();
    });
  }
  // Reached once the final event has been written after finish(). A half close lets the client
  // read the end before the socket closes.
  void shutdown() {
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    drop();
  }
  void drop() {
    // Only the first call acts. Closing the socket makes the pending read or write complete with
    // an error, and their handlers call drop again, which returns here.
    if (closed_) return;
    closed_ = true;
    boost::system::error_code ignored;
    socket_.close(ignored);
    queue_.clear();
    // Leaving the game's set releases the hub's reference to this viewer.
    if (auto hub = hub_.lock()) hub->removeViewer(gameId_, shared_from_this());
  }

  tcp::socket socket_;
  std::weak_ptr<LiveHub::Impl> hub_;
  std::string gameId_;
  std::size_t bound_;
  std::size_t allowance_ = 0;
  std::size_t queued_ = 0;
  std::deque<Text> queue_;
  std::vector<Text> inFlight_;
  std::vector<asio::const_buffer> buffers_;
  bool writing_ = false;
  bool finishing_ = false;
  bool closed_ = false;
  char scratch_[64];
};

Text endEvent(const std::string& reason) {
  // The named end event lets a viewer tell the end apart from the unnamed step events.
  return std::make_shared<const std::string>("event: end\ndata: " + reason + "\n\n");
}

// The parts of /api/live/ID/ACTION?QUERY.
struct LivePath {
  std::string_view id;
  std::string_view action;
  std::string_view query;
};

// "/api/live/ab12/steps?seq=3" gives id "ab12", action "steps" and query "seq=3". A path with no
// slash after the id gives nothing. The id's form is not checked here.
std::optional<LivePath> splitLivePath(std::string_view target) {
  const std::size_t q = target.find('?');
  std::string_view path = target.substr(0, q);
  LivePath out;
  out.query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  constexpr std::string_view kPrefix = "/api/live/";
  if (path.rfind(kPrefix, 0) != 0) return std::nullopt;
  path.remove_prefix(kPrefix.size());
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  out.id = path.substr(0, slash);
  out.action = path.substr(slash + 1);
  return out;
}

// The first pair with exactly this name decides: "seq=3&seq=4" gives 3, "seq=-1" and "seq=" give
// nothing, and "seqx=3" is not a match.
std::optional<std::int64_t> queryNumber(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
      const std::string_view digits = pair.substr(name.size() + 1);
      std::int64_t v = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || v < 0) return std::nullopt;
      return v;
    }
  }
  return std::nullopt;
}

// The chunk's steps and the lines that carry them (comments and blank lines
// left out), or the reason it is refused. Only printable ASCII and newlines;
// only key, type and idle steps; whole lines.
struct ParsedChunk {
  std::vector<keyscript::Step> steps;
  std::vector<std::string_view> lines;
  std::string error;
};

ParsedChunk parseChunk(std::string_view body) {
  ParsedChunk out;
  // A chunk must end in a newline, so no step line is ever split across two requests.
  if (!body.empty() && body.back() != '\n') {
    out.error = "a chunk ends with a whole line (a newline)";
    return out;
  }
  int lineNo = 1;
  // Bytes are checked before parsing. Tabs and carriage returns are refused too, which leaves the
  // tab free as a separator in the viewers' text.
  for (char c : body) {
    if (c == '\n') {
      ++lineNo;
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      out.error = "line " + std::to_string(lineNo) + ": only printable ASCII may be streamed";
      return out;
    }
  }
  try {
    std::istringstream in{std::string(body)};
    keyscript::ScriptReader reader(in);
    while (std::optional<keyscript::Step> step = reader.next()) {
      if (!keyscript::isKeyOrWait(*step)) {
        out.error = "line " + std::to_string(step->line) + ": only key, type and idle steps may be streamed";
        return out;
      }
      out.steps.push_back(std::move(*step));
    }
  } catch (const keyscript::ScriptError& e) {
    // A script error is answered with its message in shown form.
    out.error = keyscript::shownText(e.what());
    return out;
  }
  // A second pass keeps the raw lines to forward. Blank lines and lines whose first non-space
  // character is '#' are left out.
  std::size_t start = 0;
  while (start < body.size()) {
    const std::size_t end = body.find('\n', start);
    const std::string_view line = body.substr(start, end - start);
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string_view::npos && line[first] != '#') out.lines.push_back(line);
    // The body ends in a newline, so find always succeeds here and the last line moves start to
    // exactly body.size().
    start = end + 1;
  }
  return out;
}

std::string_view bearer(std::string_view authorization) {
  constexpr std::string_view kScheme = "Bearer ";
  // Only the exact prefix "Bearer " (capital B, one space) counts. Anything else gives an empty
  // token, which the caller answers with 401.
  if (authorization.rfind(kScheme, 0) != 0) return {};
  return authorization.substr(kScheme.size());
}

bool sameToken(std::string_view given, const std::string& token) {
  // The lengths are checked first. CRYPTO_memcmp then takes the same time wherever the bytes
  // differ.
  return given.size() == token.size() && CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

}  // namespace

void LiveHub::Impl::sweep() {
  // The sweep rearms itself every second while the hub lives. Each pass ends games idle past
  // idleSeconds and games whose replay has finished.
  sweepTimer.expires_after(std::chrono::seconds(1));
  sweepTimer.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    auto self = weak.lock();
    if (ec || !self) return;
    const auto now = SteadyClock::now();
    std::lock_guard lock(self->mutex);
    // Games are gathered first and ended after the loop, because endLocked erases from the map the
    // loop walks.
    std::vector<std::pair<std::shared_ptr<LiveGame>, std::string>> ending;
    for (auto& [id, game] : self->games) {
      if (now - game->lastAppend > std::chrono::seconds(self->options.idleSeconds)) {
        ending.emplace_back(game, "the player's stream sent nothing for " +
                                      std::to_string(self->options.idleSeconds) + " s");
      } else if (game->follower->done()) {
        const std::string why = game->follower->failure();
        ending.emplace_back(game, why.empty() ? "the game's program ended" : "the replay stopped: " + why);
      }
    }
    for (auto& [game, why] : ending) self->endLocked(game, why);
    // Finished replays are joined here, off any request.
    std::erase_if(self->retired, [](const std::unique_ptr<Follower>& f) { return f->done(); });
    self->sweep();
  });
}

// The caller holds the mutex. Each viewer gets the end event on its own executor, so no viewer
// state is touched from this thread.
void LiveHub::Impl::endLocked(const std::shared_ptr<LiveGame>& game, const std::string& reason) {
  std::cerr << "live " << game->id << " ended: " << reason << "\n";
  const Text last = endEvent(reason);
  for (const std::shared_ptr<Viewer>& v : game->viewers) {
    asio::post(v->executor(), [v, last] { v->finish(last); });
  }
  game->viewers.clear();
  game->follower->close();
  // The replay is closed and retired, not destroyed, so its join happens later in sweep or stop.
  // game->follower is null from here on.
  retired.push_back(std::move(game->follower));
  games.erase(game->id);
}

void LiveHub::Impl::removeViewer(const std::string& id, const std::shared_ptr<Viewer>& viewer) {
  std::lock_guard lock(mutex);
  if (auto it = games.find(id); it != games.end()) it->second->viewers.erase(viewer);
}

LiveHub::LiveHub(asio::io_context& io, LiveOptions options)
    : impl_(std::make_shared<Impl>(io, std::move(options))) {
  // Sweeping starts at once, so idle games end even when no request arrives.
  impl_->sweep();
}

LiveHub::~LiveHub() { stop(); }

void LiveHub::stop() {
  std::vector<std::unique_ptr<Follower>> followers;
  {
    std::lock_guard lock(impl_->mutex);
    // A second call, such as the destructor's after a signal has stopped the hub, returns at once.
    if (impl_->stopped) return;
    impl_->stopped = true;
    impl_->sweepTimer.cancel();
    while (!impl_->games.empty()) impl_->endLocked(impl_->games.begin()->second, "the server is stopping");
    followers = std::move(impl_->retired);
  }
  // The followers are destroyed outside the lock, so the joins of their replay threads never
  // happen while the hub's mutex is held.
  followers.clear();  // each joins its replay
}

std::size_t LiveHub::viewers() const { return impl_->viewerCount.load(); }

bool LiveHub::isLivePath(std::string_view target) {
  const std::string_view path = target.substr(0, target.find('?'));
  // "/live", "/api/live" and everything under "/api/live/" go to the hub, with or without a query.
  // "/api/livex" does not.
  return path == "/live" || path == "/api/live" || path.rfind("/api/live/", 0) == 0;
}

bool LiveHub::isStream(std::string_view target) {
  const std::optional<LivePath> p = splitLivePath(target);
  return p && p->action == "stream";
}

Reply LiveHub::handle(const LiveRequest& request) {
  Impl& hub = *impl_;
  const std::string_view path = request.target.substr(0, request.target.find('?'));
  if (path == "/live" || path == "/api/live") {
    if (path == "/api/live" && request.method == "POST") {
      // Starts are limited per address before any random bytes are drawn or any lock is taken.
      if (!hub.starts.allow(request.address, std::chrono::duration_cast<std::chrono::seconds>(
                                                 SteadyClock::now().time_since_epoch())
                                                 .count())) {
        return withHeader(errorReply(429, "too many live games started from this address; try again later"),
                          "Retry-After", "60");
      }
      // The game and its token are made before the lock. The limit on live games is checked under
      // it.
      auto game = std::make_shared<LiveGame>(hub.options);
      game->token = randomHex(kTokenBytes);
      std::lock_guard lock(hub.mutex);
      if (hub.stopped || hub.games.size() >= hub.options.maxGames) {
        return withHeader(errorReply(503, "as many games are live as this server holds; try again later"),
                          "Retry-After", "30");
      }
      // The id is drawn again until it is unused among the current games.
      do {
        game->id = randomHex(kIdBytes);
      } while (hub.games.count(game->id) != 0);
      // Each live game gets its own replay thread from the moment it starts.
      game->follower = std::make_unique<Follower>(hub.options.replay, hub.options.instructions);
      hub.games.emplace(game->id, game);
      std::cerr << "live " << game->id << " started by " << keyscript::shownText(request.address) << "\n";
      return jsonReply(201, {{"id", game->id},
                             {"token", game->token},
                             {"seq", 0},
                             {"stream", "/api/live/" + game->id + "/stream"}});
    }
    if (request.method != "GET" && request.method != "HEAD") {
      return withHeader(errorReply(405, path == "/api/live" ? "use GET, or POST to start" : "use GET"), "Allow",
                        path == "/api/live" ? "GET, HEAD, POST" : "GET, HEAD");
    }
    // The games are copied under the lock, sorted by start time outside it, and each viewer count
    // is read under a fresh lock.
    std::vector<std::shared_ptr<LiveGame>> all;
    {
      std::lock_guard lock(hub.mutex);
      for (auto& [id, game] : hub.games) all.push_back(game);
    }
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a->started < b->started; });
    json games = json::array();
    for (const auto& game : all) {
      std::size_t viewers = 0;
      {
        std::lock_guard lock(hub.mutex);
        viewers = game->viewers.size();
      }
      // A game ended after the copy has no follower and is listed with score 0 and no name.
      const auto [score, name] = game->follower ? game->follower->shown() : std::pair<double, std::string>{};
      games.push_back({{"id", game->id},
                       {"name", name},
                       {"score", number(score)},
                       {"viewers", viewers},
                       {"started", game->started},
                       {"stream", "/api/live/" + game->id + "/stream"}});
    }
    return jsonReply(200, {{"games", games}});
  }

  const std::optional<LivePath> p = splitLivePath(request.target);
  // Unknown actions answer 404. "stream" reaches here only with a method other than GET.
  if (!p || (p->action != "steps" && p->action != "end" && p->action != "stream")) {
    return errorReply(404, "no such API path");
  }
  if (p->action == "stream") return withHeader(errorReply(405, "use GET"), "Allow", "GET");
  if (request.method != "POST") return withHeader(errorReply(405, "use POST"), "Allow", "POST");
  const std::string_view token = bearer(request.authorization);
  if (token.empty()) return errorReply(401, "a live game's steps need its token (Authorization: Bearer TOKEN)");
  std::lock_guard lock(hub.mutex);
  // A malformed id never reaches the lookup, and both it and an unknown id answer 404.
  const auto it = isHexId(p->id) ? hub.games.find(std::string(p->id)) : hub.games.end();
  if (it == hub.games.end()) return errorReply(404, "no such live game (it may have ended)");
  const std::shared_ptr<LiveGame> game = it->second;
  // The token of another live game is refused with 403.
  if (!sameToken(token, game->token)) return errorReply(403, "not this live game's token");

  if (p->action == "end") {
    hub.endLocked(game, "the player ended the stream");
    return jsonReply(200, {{"ended", true}});
  }
  const std::optional<std::int64_t> seq = queryNumber(p->query, "seq");
  if (!seq) return errorReply(400, "give the chunk's number: ?seq=N");
  // Chunks must come numbered 0, 1, 2 with no gaps. With nextSeq 3, seq 2 "came already" and seq 5
  // is "out of order"; both answer 409 with expected 3.
  if (*seq != game->nextSeq) {
    Reply r = jsonReply(409, {{"error", (*seq < game->nextSeq ? "chunk " + std::to_string(*seq) + " came already"
                                                               : "chunk " + std::to_string(*seq) + " is out of order") +
                                            "; chunk " + std::to_string(game->nextSeq) + " is next"},
                              {"expected", game->nextSeq}});
    return r;
  }
  // Checks run in the order size, game total, rate, content. A refusal leaves nextSeq as it was,
  // so the same chunk may be sent again, except past the game's total.
  if (request.body.size() > hub.options.maxChunkBytes) {
    return errorReply(413, "a chunk may hold at most " + std::to_string(hub.options.maxChunkBytes) + " bytes");
  }
  // Passing the game's total ends the game for good, unlike the per-chunk bound.
  if (game->bytes + request.body.size() > hub.options.maxGameBytes) {
    hub.endLocked(game, "the game's stream reached its bound of " + std::to_string(hub.options.maxGameBytes) +
                            " bytes");
    return errorReply(413, "a live game may stream at most " + std::to_string(hub.options.maxGameBytes) +
                               " bytes; it has ended");
  }
  const auto now = SteadyClock::now();
  // Tokens are taken before parsing, so a chunk refused for its content still uses up rate.
  if (!game->bucket.take(request.body.size(), now)) {
    return withHeader(errorReply(429, "the stream is sending faster than " +
                                          std::to_string(hub.options.bytesPerSecond) + " bytes a second"),
                      "Retry-After", "1");
  }
  ParsedChunk chunk = parseChunk(request.body);
  if (!chunk.error.empty()) return errorReply(400, chunk.error);

  // The game's state changes only after every check has passed.
  game->nextSeq = *seq + 1;
  game->bytes += request.body.size();
  game->lastAppend = now;
  game->follower->push(std::move(chunk.steps));
  // A chunk of only comments or blank lines moves the sequence on but sends viewers nothing, so
  // event ids may skip numbers.
  if (!chunk.lines.empty()) {
    // One data line holds the chunk's steps, a tab between two (a tab is
    // never part of a step): the stream costs its viewers little more than
    // the recording's own bytes.
    std::string text = "id: " + std::to_string(*seq) + "\ndata: ";
    for (std::size_t i = 0; i < chunk.lines.size(); ++i) {
      if (i > 0) text += '\t';
      text += chunk.lines[i];
    }
    text += "\n\n";
    const Text shared = std::make_shared<const std::string>(std::move(text));
    game->events.push_back({*seq, shared});
    for (const std::shared_ptr<Viewer>& v : game->viewers) {
      // Viewers share one immutable text, posted to each viewer's own executor.
      asio::post(v->executor(), [v, shared] { v->push(shared); });
    }
  }
  return jsonReply(200, {{"seq", game->nextSeq}, {"viewers", game->viewers.size()}});
}

std::optional<Reply> LiveHub::checkWatch(std::string_view target) {
  const std::optional<LivePath> p = splitLivePath(target);
  std::lock_guard lock(impl_->mutex);
  if (!p || !isHexId(p->id) || impl_->games.count(std::string(p->id)) == 0) {
    return errorReply(404, "no such live game (it may have ended)");
  }
  // Runs before the socket is taken, so a refusal can still go out as plain HTTP.
  if (impl_->viewerCount.load() >= impl_->options.maxViewers) {
    return withHeader(errorReply(503, "this server has as many viewers as it holds; try again later"),
                      "Retry-After", "30");
  }
  return std::nullopt;
}

void LiveHub::watch(std::string_view target, std::string_view lastEventId, tcp::socket socket) {
  const std::optional<LivePath> p = splitLivePath(target);
  const std::string id(p ? p->id : std::string_view());
  // Last-Event-ID "7" resumes after chunk 7. An empty, negative or malformed value keeps -1 and
  // replays every chunk.
  std::int64_t after = -1;
  if (!lastEventId.empty()) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(lastEventId.data(), lastEventId.data() + lastEventId.size(), v);
    if (ec == std::errc() && end == lastEventId.data() + lastEventId.size() && v >= 0) after = v;
  }
  // The header is serialized to text and sent as the backlog's first chunk. keep_alive false
  // because the connection ends with the stream.
  http::response<http::empty_body> header{http::status::ok, 11};
  header.set(http::field::server, "glimmerdome-server");
  header.set(http::field::content_type, "text/event-stream");
  header.set(http::field::cache_control, "no-store");
  header.set("X-Content-Type-Options", "nosniff");
  header.set("X-Accel-Buffering", "no");  // a proxy in front passes each chunk on at once
  header.keep_alive(false);
  std::ostringstream headerText;
  headerText << header;

  // Raised here and lowered in the Viewer's destructor, which holds for every path below.
  impl_->viewerCount.fetch_add(1);
  auto viewer = std::make_shared<Viewer>(std::move(socket), impl_, id, impl_->options.viewerQueueBytes);
  std::vector<Text> backlog{std::make_shared<const std::string>(headerText.str())};
  std::lock_guard lock(impl_->mutex);
  const auto it = impl_->games.find(id);
  // The game may have ended since checkWatch. The viewer then gets the header and an end event,
  // and finish with empty text closes once they are written.
  if (it == impl_->games.end()) {
    backlog.push_back(endEvent("the game has ended"));
    asio::post(viewer->executor(), [viewer, backlog = std::move(backlog)]() mutable {
      viewer->start(std::move(backlog));
      viewer->finish(std::make_shared<const std::string>());
    });
    return;
  }
  for (const Event& e : it->second->events) {
    if (e.seq > after) backlog.push_back(e.text);
  }
  // The backlog is taken and the viewer inserted under the same lock under which handle posts new
  // chunks. start is posted first, so no chunk is missed or sent twice.
  it->second->viewers.insert(viewer);
  asio::post(viewer->executor(), [viewer, backlog = std::move(backlog)]() mutable { viewer->start(std::move(backlog)); });
}

}  // namespace gd::server
