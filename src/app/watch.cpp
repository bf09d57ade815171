// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/watch.h"

#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/submit.h"
#include "console/end_signals.h"
#include "console/errors.h"
#include "console/key_recorder.h"
#include "console/key_script.h"
#ifdef GLIMMER_HAVE_TERMINAL
#include "frontends/terminal/terminal_device.h"
#endif

namespace gd {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;
using headless::shownText;

constexpr std::size_t kMaxLine = 16 * 1024;         // a step line and its "data: " prefix
constexpr std::uint64_t kMaxBytes = 1ULL << 30;     // the key-script reader's own bound
constexpr std::size_t kMaxRecording = 64 << 20;     // a recording fetched whole
constexpr auto kQuietLimit = std::chrono::seconds(300);  // a server ends a silent game sooner

// A signal has asked the run to end (the terminal notes its own).
bool endAsked() {
#ifdef GLIMMER_HAVE_TERMINAL
  if (term::TerminalDevice::endSignal() != 0) return true;
#endif
  return end_signals::asked() != 0;
}

// Steps as they arrive, numbered by the chunk that brought them: the player
// is behind when two more chunks wait after the one it plays (a live game
// sends one a second or more often).
class StreamPlayer final : public KeyPlayer {
 public:
  StreamPlayer(const std::string& url, const HttpUrl& address) : url_(url) {
    stream_.expires_after(std::chrono::seconds(30));
    stream_.connect(tcp::resolver(io_).resolve(address.host, address.port));
    http::request<http::empty_body> request(http::verb::get, address.base.empty() ? "/" : address.base, 11);
    request.set(http::field::host, address.host);
    request.set(http::field::accept, "text/event-stream, text/plain");
    request.set(http::field::user_agent, "glimmerdome");
    http::write(stream_, request);
    parser_.body_limit(kMaxBytes);
    http::read_header(stream_, buffer_, parser_);
    const unsigned status = parser_.get().result_int();
    const auto type = parser_.get()[http::field::content_type];
    events_ = type.starts_with("text/event-stream");
    if (status != 200) {
      std::string body;
      readBody([&body](std::string_view bytes) {
        if (body.size() < 64 * 1024) body.append(bytes);
      });
      const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
      std::string reason = reply.is_object() && reply.contains("error") && reply["error"].is_string()
                               ? reply["error"].get<std::string>()
                               : std::string(parser_.get().reason());
      throw std::runtime_error(shownText(url_) + ": " + std::to_string(status) + " " + shownText(reason));
    }
    reader_ = std::thread([this] { readAll(); });
  }

  ~StreamPlayer() override {
    stopping_ = true;
    ::shutdown(stream_.socket().native_handle(), SHUT_RDWR);
    if (reader_.joinable()) reader_.join();
  }
  StreamPlayer(const StreamPlayer&) = delete;
  StreamPlayer& operator=(const StreamPlayer&) = delete;

  std::optional<headless::Step> next() override {
    std::unique_lock lock(mutex_);
    // Waiting for the stream, a signal asking for the end still ends the run.
    while (!arrived_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !steps_.empty() || ended_; })) {
      if (endAsked()) throw HostClosed{};
    }
    if (steps_.empty()) {
      if (!error_.empty()) throw headless::ScriptError(error_);
      return std::nullopt;
    }
    auto [step, chunk] = std::move(steps_.front());
    steps_.pop_front();
    playing_.store(chunk);
    return step;
  }
  void screenReached(const headless::Step&, const TextScreen&) override {}  // only key and idle steps are let in
  bool behind() const override { return received_.load() > playing_.load() + 2; }

 private:
  // Reads the body to its end, giving each piece to `take`.
  template <typename Take>
  void readBody(Take take) {
    char piece[16 * 1024];
    while (!parser_.is_done()) {
      parser_.get().body().data = piece;
      parser_.get().body().size = sizeof piece;
      stream_.expires_after(kQuietLimit);
      beast::error_code ec;
      http::read_some(stream_, buffer_, parser_, ec);  // what has come, not a full buffer
      if (ec == http::error::need_buffer) ec = {};
      if (ec == http::error::end_of_stream) break;
      if (ec) throw std::runtime_error(ec.message());
      take(std::string_view(piece, sizeof piece - parser_.get().body().size));
    }
  }

  void readAll() {
    try {
      if (events_) {
        readBody([this](std::string_view bytes) { takeEventBytes(bytes); });
        if (!endSeen_) fail("the stream broke off before the game's end");
      } else {
        std::string recording;
        readBody([&recording](std::string_view bytes) {
          if (recording.size() + bytes.size() > kMaxRecording) throw std::runtime_error("the recording is too large");
          recording.append(bytes);
        });
        addSteps(recording, "");
      }
    } catch (const headless::ScriptError& e) {
      fail(shownText(e.what()));
    } catch (const std::exception& e) {
      fail(stopping_ ? std::string("stopped") : shownText(e.what()));
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    arrived_.notify_one();
  }

  // Server-Sent Events: "data:" lines make up an event, a blank line ends it;
  // an "end" event ends the game. Ids, comments and other fields are skipped.
  void takeEventBytes(std::string_view bytes) {
    total_ += bytes.size();
    if (total_ > kMaxBytes) throw std::runtime_error("the stream is larger than " + std::to_string(kMaxBytes) + " bytes");
    for (char c : bytes) {
      if (c != '\n') {
        if (line_.size() >= kMaxLine) throw std::runtime_error("a line of the stream is too long");
        line_ += c;
        continue;
      }
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      if (line_.empty()) {
        if (kind_ == "end") {
          endSeen_ = true;
        } else if (!data_.empty()) {
          addSteps(data_, "chunk " + std::to_string(received_.load()) + ", ");
        }
        data_.clear();
        kind_.clear();
      } else if (line_.starts_with("data:")) {
        std::string_view value = std::string_view(line_).substr(5);
        if (value.starts_with(' ')) value.remove_prefix(1);
        // Steps are separated by tabs (or come one to a data line).
        for (char v : value) data_ += v == '\t' ? '\n' : v;
        data_ += '\n';
      } else if (line_.starts_with("event:")) {
        kind_ = line_.substr(line_.starts_with("event: ") ? 7 : 6);
      }
      line_.clear();
    }
  }

  // Parses steps with the key-script reader; only keys and waits are played.
  void addSteps(const std::string& text, const std::string& where) {
    std::istringstream in(text);
    headless::ScriptReader reader(in);
    std::vector<headless::Step> steps;
    try {
      while (std::optional<headless::Step> step = reader.next()) {
        if (!headless::isKeyOrWait(*step)) {
          throw headless::ScriptError("line " + std::to_string(step->line) +
                                      ": only key, type and idle steps may be watched");
        }
        steps.push_back(std::move(*step));
      }
    } catch (const headless::ScriptError& e) {
      throw headless::ScriptError(where + e.what());
    }
    std::lock_guard lock(mutex_);
    const std::int64_t chunk = received_.load();
    for (headless::Step& s : steps) steps_.emplace_back(std::move(s), chunk);
    received_.store(chunk + 1);
    arrived_.notify_one();
  }

  void fail(const std::string& why) {
    std::lock_guard lock(mutex_);
    if (error_.empty()) error_ = why;
  }

  std::string url_;
  boost::asio::io_context io_;
  beast::tcp_stream stream_{io_};
  beast::flat_buffer buffer_;
  http::response_parser<http::buffer_body> parser_;
  bool events_ = false;
  std::atomic<bool> stopping_{false};
  std::thread reader_;

  // The reader's own.
  std::uint64_t total_ = 0;
  std::string line_, data_, kind_;
  bool endSeen_ = false;

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::pair<headless::Step, std::int64_t>> steps_;
  bool ended_ = false;
  std::string error_;
  std::atomic<std::int64_t> received_{0};
  std::atomic<std::int64_t> playing_{0};
};

}  // namespace

void addWatchOptions(CLI::App& app, WatchSettings& settings) {
  app.add_option("--watch", settings.url,
                 "Watch a game from a world best ten server: a live game's stream "
                 "(http://HOST:PORT/api/live/ID/stream) or a recording (http://HOST:PORT/api/games/ID/keys); "
                 "with --headless, play it at once and print the final screen")
      ->type_name("URL");
}

std::unique_ptr<KeyPlayer> openWatch(const WatchSettings& settings) {
  HttpUrl address;
  if (!parseHttpUrl(settings.url, address)) {
    throw std::runtime_error("--watch " + shownText(settings.url) + ": expected http://HOST[:PORT]/PATH");
  }
  try {
    return std::make_unique<StreamPlayer>(settings.url, address);
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error(shownText(settings.url) + ": " + shownText(e.code().message()));
  }
}

}  // namespace gd
