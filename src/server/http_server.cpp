// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "console/key_script.h"
#include "server/live.h"

namespace gd::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The steady clock's epoch is arbitrary, which is fine because the limiter only compares minutes
// taken from the same clock.
std::int64_t monotonicSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One line per submission and refusal; the client's bytes appear only through
// shownText, so a log never carries a control byte.
void logLine(const std::string& address, const std::string& what, const std::string& target, unsigned status,
             const std::string& detail = {}) {
  std::string line = headless::shownText(address) + " " + what + " " + headless::shownText(target) + " " +
                     std::to_string(status);
  if (!detail.empty()) line += " " + headless::shownText(detail);
  line += "\n";
  std::cerr << line << std::flush;
}

// State that every connection shares. api and live stay null until HttpServer::run sets them, so
// no connection may be started before run.
struct Shared {
  Api* api = nullptr;
  ServerOptions options;
  asio::thread_pool replays;
  std::atomic<int> replaying{0};
  AddressLimiter submissions;
  LiveHub* live = nullptr;

  explicit Shared(ServerOptions o)
      : options(std::move(o)),
        replays(static_cast<std::size_t>(std::max(1, options.maxVerifications))),
        submissions(options.submissionsPerMinute) {}
};

// Each pending handler holds a shared_ptr to the connection, so a connection lives until its last
// read, write or replay callback has run.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Shared& shared)
      : stream_(std::move(socket)), deadline_(stream_.get_executor()), shared_(shared) {
    beast::error_code ec;
    const tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
    // When the peer is already gone the address becomes "?". Log lines and the submission limiter
    // then use that text.
    address_ = ec ? "?" : peer.address().to_string();
  }

  void start() { read(); }

 private:
  void read() {
    // Each request gets a fresh parser, since one parser reads one message. The header is limited
    // to 16 KiB and the body to maxBody.
    parser_.emplace();
    parser_->header_limit(16 * 1024);
    parser_->body_limit(shared_.options.maxBody);
    // The stream's own timeout would close the socket; this deadline only
    // stops the read, so a request begun and not finished in time is answered.
    stream_.expires_never();
    timedOut_ = false;
    deadline_.expires_after(std::chrono::seconds(shared_.options.requestSeconds));
    // The timer holds only a weak pointer, so it never keeps a closed connection alive. cancel()
    // makes the pending read fail, and onRead then sees timedOut_.
    deadline_.async_wait([weak = weak_from_this()](beast::error_code ec) {
      auto self = weak.lock();
      if (ec || !self) return;
      self->timedOut_ = true;
      beast::error_code ignored;
      self->stream_.socket().cancel(ignored);
    });
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    // The deadline is cancelled first so it cannot fire during the reply that follows.
    deadline_.cancel();
    if (timedOut_) {
      // A timeout with nothing received is a keep-alive connection going idle and is closed
      // quietly. A partial request is answered with 408.
      if (buffer_.size() == 0 && !parser_->got_some()) return close();  // an idle keep-alive connection
      return refuse(408, "the request was not sent in time");
    }
    // A peer that closes or resets gets no answer.
    if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset) {
      return close();
    }
    if (ec == http::error::body_limit) {
      return refuse(413, "a recording may hold at most " + std::to_string(shared_.options.maxBody) + " bytes");
    }
    if (ec == http::error::header_limit) return refuse(431, "the request's header is too large");
    // The peer closed in the middle of a message, so there is nobody to answer.
    if (ec == http::error::partial_message) return close();
    if (ec) return refuse(400, "malformed request");
    // release() moves the parsed request out; read() makes a new parser before the next one.
    request_ = parser_->release();
    handle();
  }

  void handle() {
    const std::string target(request_.target());
    const auto method = request_.method();
    try {
      // Order matters: live paths first, then submissions, then the method check, then the API,
      // and site files last, so an API path never reaches the file system.
      if (LiveHub::isLivePath(target)) return liveRequest(target);
      // Only "/api/games", with or without a query, is a submission. "/api/games/7" goes on to the
      // API's GET routing.
      if (target == "/api/games" || target.rfind("/api/games?", 0) == 0) {
        if (method != http::verb::post) return send(withAllow(errorReply(405, "use POST"), "POST"));
        return submit(target);
      }
      if (method != http::verb::get && method != http::verb::head) {
        return send(withAllow(errorReply(405, "use GET"), "GET, HEAD"));
      }
      if (std::optional<Reply> reply = shared_.api->get(target)) return send(std::move(*reply));
      return send(staticFile(target));
    } catch (const std::exception& e) {
      // An exception from the API or the live hub becomes a 503 with Retry-After 5, logged with
      // its message.
      logLine(address_, std::string(request_.method_string()), target, 503, e.what());
      return send(withRetry(errorReply(503, "the table cannot be reached now"), 5));
    }
  }

  void submit(const std::string& target) {
    // The rate limit counts a submission even when the busy check below then refuses it.
    if (!shared_.submissions.allow(address_, monotonicSeconds())) {
      logLine(address_, "POST", target, 429);
      return send(withRetry(errorReply(429, "too many submissions from this address; try again later"), 60));
    }
    // fetch_add reserves a slot and returns the prior count in one atomic step. With
    // maxVerifications 2 and two replays running, a third sees 2, returns its slot and is refused,
    // even when posts race on several network threads.
    if (shared_.replaying.fetch_add(1) >= shared_.options.maxVerifications) {
      shared_.replaying.fetch_sub(1);
      logLine(address_, "POST", target, 503, "all replays busy");
      return send(withRetry(errorReply(503, "all replays are busy; try again shortly"), 2));
    }
    // The stream's timeout is off while the replay runs, so a slow verification does not close the
    // socket under it.
    stream_.expires_never();
    // The replay runs on the pool, off the network threads. The lambda keeps the connection alive
    // and holds its own copy of target for logging.
    asio::post(shared_.replays, [self = shared_from_this(), target] {
      Reply reply;
      try {
        reply = self->shared_.api->submit(self->request_.body());
      } catch (const std::exception& e) {
        reply = withRetry(errorReply(503, "the table cannot be reached now"), 5);
        logLine(self->address_, "POST", target, 503, e.what());
      }
      // The slot is given back whether the replay answered or threw.
      self->shared_.replaying.fetch_sub(1);
      // Refusals log the reply body with the status; successes log the status alone.
      logLine(self->address_, "POST", target, reply.status, reply.status >= 400 ? reply.body : std::string());
      // The reply is posted back to the socket's executor, a strand from accept(), so the write
      // never runs on a replay thread.
      asio::post(self->stream_.get_executor(), [self, reply = std::move(reply)]() mutable {
        self->send(std::move(reply));
      });
    });
  }

  // Wraps Beast's view without copying the characters.
  static std::string_view view(beast::string_view v) { return {v.data(), v.size()}; }

  // Live games: a viewer's stream takes the socket over; the rest are
  // plain requests.
  void liveRequest(const std::string& target) {
    LiveHub& live = *shared_.live;
    // Only a GET of a stream target hands the socket to the hub. checkWatch answers 404 or 503
    // over plain HTTP first.
    if (LiveHub::isStream(target) && request_.method() == http::verb::get) {
      if (std::optional<Reply> error = live.checkWatch(target)) return send(std::move(*error));
      // The timeout is cleared before the socket leaves the stream. This connection then starts no
      // more reads or writes, and the hub writes the event stream from now on.
      stream_.expires_never();
      live.watch(target, view(request_["Last-Event-ID"]), stream_.release_socket());
      return;
    }
    // Other live requests are plain request and answer: method, target, Authorization header, body
    // and address go to the hub.
    const LiveRequest r{view(request_.method_string()), target, view(request_[http::field::authorization]),
                        request_.body(), address_};
    Reply reply = live.handle(r);
    // Only refusals are logged, with the hub's reason.
    if (reply.status >= 400) logLine(address_, std::string(request_.method_string()), target, reply.status, reply.body);
    send(std::move(reply));
  }

  Reply staticFile(const std::string& target) {
    // Without a site folder, every path outside the API answers 404.
    if (shared_.options.site.empty()) return errorReply(404, "not found");
    const std::optional<std::filesystem::path> file = siteFile(shared_.options.site, target);
    if (!file) return errorReply(404, "not found");
    std::ifstream in(*file, std::ios::binary);
    Reply r;
    // The whole file is read into the body. Only a path that siteFile resolved inside the folder
    // gets here.
    r.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A read error is answered as 404 rather than sending part of the file.
    if (in.bad()) return errorReply(404, "not found");
    r.contentType = contentTypeOf(*file);
    return r;
  }

  static Reply withRetry(Reply r, int seconds) {
    r.headers.emplace_back("Retry-After", std::to_string(seconds));
    return r;
  }
  static Reply withAllow(Reply r, const char* methods) {
    r.headers.emplace_back("Allow", methods);
    return r;
  }

  // Used when no request was parsed, so there is no version or keep-alive to follow. The answer is
  // HTTP/1.1 (11) with Connection: close, and keepAlive_ false makes afterWrite close.
  void refuse(unsigned status, const std::string& reason) {
    logLine(address_, "-", "-", status, reason);
    keepAlive_ = false;
    Reply r = errorReply(status, reason);
    auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
    response->set(http::field::content_type, r.contentType);
    response->set(http::field::connection, "close");
    response->body() = std::move(r.body);
    response->prepare_payload();
    write(response);
  }

  void send(Reply r) {
    // Keep-alive follows what the client's request asked for.
    keepAlive_ = request_.keep_alive();
    auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(r.status),
                                                                         request_.version());
    response->set(http::field::server, "glimmerdome-server");
    response->set(http::field::content_type, r.contentType);
    response->set(http::field::cache_control, "no-store");
    response->set("X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : r.headers) response->set(name, value);
    response->keep_alive(keepAlive_);
    const bool head = request_.method() == http::verb::head;
    response->body() = std::move(r.body);
    // For HEAD, the length is set while the body is still present, so Content-Length matches the
    // GET. The body is cleared afterwards.
    response->prepare_payload();
    if (head) response->body().clear();
    write(response);
  }

  void write(const std::shared_ptr<http::response<http::string_body>>& response) {
    // Writing has its own requestSeconds timeout on the stream, because the read deadline no
    // longer applies.
    stream_.expires_after(std::chrono::seconds(shared_.options.requestSeconds));
    // The handler holds the response, so the message outlives the asynchronous write.
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code ec, std::size_t) { self->afterWrite(ec); });
  }

  void afterWrite(beast::error_code ec) {
    if (ec || !keepAlive_) return close();
    // The request is reset before the next read on the same connection.
    request_ = {};
    read();
  }

  void close() {
    beast::error_code ec;
    // Send is shut down before close so the peer sees an orderly end.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
  }

  beast::tcp_stream stream_;
  asio::steady_timer deadline_;
  bool timedOut_ = false;
  Shared& shared_;
  std::string address_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::request<http::string_body> request_;
  bool keepAlive_ = false;
};

}  // namespace

// The hub is built only in run(), on this io_context, so its timers and viewers run on the network
// threads.
struct HttpServer::Impl {
  Shared shared;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::optional<LiveHub> live;

  explicit Impl(ServerOptions options) : shared(std::move(options)) {}

  void accept() {
    // Each accepted socket gets its own strand, so one connection's handlers never run at once
    // even with several network threads.
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
      if (!ec) {
        std::make_shared<Connection>(std::move(socket), shared)->start();
      } else if (ec == asio::error::operation_aborted) {
        return;
      }
      accept();
    });
  }
};

HttpServer::HttpServer(ServerOptions options) : impl_(new Impl(std::move(options))) {}

HttpServer::~HttpServer() {
  // The pool is joined first, so every queued or running replay finishes before the shared state
  // it reads is deleted.
  impl_->shared.replays.join();
  delete impl_;
}

void HttpServer::bind() {
  beast::error_code ec;
  // The address must be literal IPv4 or IPv6 text, not a host name.
  const asio::ip::address address = asio::ip::make_address(impl_->shared.options.address, ec);
  if (ec) throw std::runtime_error("not an IP address: " + headless::shownText(impl_->shared.options.address));
  const tcp::endpoint endpoint(address, impl_->shared.options.port);
  tcp::acceptor& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  // reuse_address lets a restarted server bind the port while old connections linger in TIME_WAIT.
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + impl_->shared.options.address + ":" +
                             std::to_string(impl_->shared.options.port) + ": " + ec.message());
  }
}

// After bind() with port 0 in the options, this is the port the system picked.
unsigned short HttpServer::port() const { return impl_->acceptor.local_endpoint().port(); }

void HttpServer::run(Api& api) {
  impl_->shared.api = &api;
  impl_->live.emplace(impl_->io, impl_->shared.options.live);
  impl_->shared.live = &*impl_->live;
  asio::signal_set signals(impl_->io, SIGINT, SIGTERM);
  // On SIGINT or SIGTERM: stop accepting, end every live game with an end event, then stop the
  // io_context so every io.run() returns.
  signals.async_wait([this](beast::error_code, int) {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->live->stop();
    impl_->io.stop();
  });
  impl_->accept();
  std::vector<std::thread> threads;
  // threads counts the calling thread: 3 starts two more, and 1 or less runs on the caller alone.
  for (int i = 1; i < impl_->shared.options.threads; ++i) threads.emplace_back([this] { impl_->io.run(); });
  impl_->io.run();
  for (std::thread& t : threads) t.join();
}

}  // namespace gd::server
