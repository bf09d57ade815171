// SPDX-License-Identifier: GPL-3.0-or-later
// A measured run of a live game's fan-out: one player streams a key script to
// a running glimmerdome-server while N viewers watch it over loopback (and,
// if asked, K viewers that stall: they never read). Reports the bytes each
// viewer received, how long after the player's last chunk the last viewer
// had the end, and the server's CPU time and peak memory (from /proc).
//   live_load --port P --server-pid PID --viewers 5000 --script FILE [--chunk-lines 4 | --chunk-polls 20]
//             [--interval-ms 20] [--stalled K] [--idle-mb M]
// --idle-mb streams M MiB of "idle 1" lines in 60 KB chunks instead of the
// script (enough to fill a stalled viewer's buffers).
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A chunkPolls value above 0 makes the script be cut by idle polls; otherwise it is cut every
// chunkLines lines.
struct Options {
  unsigned short port = 8037;
  int serverPid = 0;
  int viewers = 100;
  int stalled = 0;
  int chunkLines = 4;
  int chunkPolls = 0;
  int intervalMs = 20;
  int idleMb = 0;
  std::string script;
};

// Sends one HTTP/1.1 request on a fresh connection and blocks until the whole answer is read; an
// empty token sends no Authorization header, and prepare_payload sets the body's length.
http::response<http::string_body> request(unsigned short port, http::verb verb, const std::string& target,
                                          const std::string& body = {}, const std::string& token = {}) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  http::request<http::string_body> req(verb, target, 11);
  req.set(http::field::host, "127.0.0.1");
  if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
  req.body() = body;
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  return res;
}

// A viewer that reads everything to the end and notes when the end came.
struct Viewer : std::enable_shared_from_this<Viewer> {
  tcp::socket socket;
  std::string get;
  // Only the count of received bytes is kept; the contents are overwritten on each read.
  char buffer[65536];
  std::size_t bytes = 0;
  bool done = false;
  Clock::time_point endedAt{};

  // Connects and sends the stream request synchronously. A stalling viewer gets a 4096-byte
  // receive buffer and is never given read(), so the server's sends to it back up quickly.
  Viewer(asio::io_context& io, unsigned short port, const std::string& id, bool stall) : socket(io) {
    socket.open(tcp::v4());
    if (stall) socket.set_option(asio::socket_base::receive_buffer_size(4096));
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    get = "GET /api/live/" + id + "/stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    asio::write(socket, asio::buffer(get));
  }
  // Chains reads one after another. Each completion adds its bytes, and the first error (the
  // server closing the stream included) marks the viewer done and records the time. The captured
  // shared_ptr keeps the viewer alive while a read is pending.
  void read() {
    socket.async_read_some(asio::buffer(buffer), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->bytes += n;
      if (ec) {
        self->done = true;
        self->endedAt = Clock::now();
        return;
      }
      self->read();
    });
  }
};

// Fields 14 and 15 of /proc/PID/stat are user and system CPU time in clock ticks, and VmHWM in
// /proc/PID/status is the peak resident size in kB. If the files cannot be read, both values stay
// 0.
std::pair<long, long> serverUsage(int pid) {
  long cpuTicks = 0, peakKb = 0;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14 || i == 15) cpuTicks += std::stol(field);
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) peakKb = std::stol(line.substr(6));
  }
  return {cpuTicks, peakKb};
}

// Returns the viewer count the server lists for this game, or -1 if the game is not in the list.
int listedViewers(unsigned short port, const std::string& id) {
  const auto list = nlohmann::json::parse(request(port, http::verb::get, "/api/live").body());
  for (const auto& g : list["games"]) {
    if (g["id"] == id) return g["viewers"].get<int>();
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Options come as name and value pairs; a last name with no value after it is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--port") o.port = static_cast<unsigned short>(std::stoi(value));
    else if (name == "--server-pid") o.serverPid = std::stoi(value);
    else if (name == "--viewers") o.viewers = std::stoi(value);
    else if (name == "--stalled") o.stalled = std::stoi(value);
    else if (name == "--chunk-lines") o.chunkLines = std::stoi(value);
    else if (name == "--chunk-polls") o.chunkPolls = std::stoi(value);
    else if (name == "--interval-ms") o.intervalMs = std::stoi(value);
    else if (name == "--idle-mb") o.idleMb = std::stoi(value);
    else if (name == "--script") o.script = value;
    else {
      std::cerr << "live_load: unknown option " << name << "\n";
      return 2;
    }
  }
  std::vector<std::string> chunks;
  std::size_t stepBytes = 0;
  if (o.idleMb > 0) {
    std::string chunk;
    // 60000 / 7 is 8571 lines, so each chunk is 59,997 bytes; 1 MiB (1,048,576 bytes) then needs
    // 18 chunks, because chunks are added until the total reaches the requested size.
    for (int k = 0; k < 60000 / 7; ++k) chunk += "idle 1\n";
    for (std::size_t total = 0; total < static_cast<std::size_t>(o.idleMb) << 20; total += chunk.size()) {
      chunks.push_back(chunk);
    }
  } else {
    std::ifstream in(o.script);
    if (!in) {
      std::cerr << "live_load: give --script FILE or --idle-mb M\n";
      return 2;
    }
    std::string line, chunk;
    int lines = 0;
    long polls = 0;
    while (std::getline(in, line)) {
      // Blank lines and lines starting with # are skipped and do not count toward a chunk.
      if (line.empty() || line[0] == '#') continue;
      chunk += line + "\n";
      ++lines;
      if (line.rfind("idle ", 0) == 0) polls += std::stol(line.substr(5));
      // A chunk of so many lines, or of so many polls (the page sends what a
      // second of play recorded: 20 passes at the default speed).
      const bool full = o.chunkPolls > 0 ? polls >= o.chunkPolls : lines % o.chunkLines == 0;
      // Only the poll count is reset; the line count keeps running, and the modulo still cuts a
      // chunk every chunkLines lines.
      if (full) chunks.push_back(std::move(chunk)), chunk.clear(), polls = 0;
    }
    // A last, partly filled chunk is still sent.
    if (!chunk.empty()) chunks.push_back(chunk);
  }
  for (const std::string& c : chunks) stepBytes += c.size();

  // Starts the live game; the token in the reply is what authorizes posting steps and ending the
  // game.
  const auto started = nlohmann::json::parse(request(o.port, http::verb::post, "/api/live").body());
  if (!started.contains("id")) {
    std::cerr << "live_load: the server did not start a live game: " << started.dump() << "\n";
    return 1;
  }
  const std::string id = started["id"], token = started["token"];

  asio::io_context io;
  std::vector<std::shared_ptr<Viewer>> viewers, stalled;
  // Each viewer connects and sends its request during construction, before the io thread runs.
  for (int i = 0; i < o.viewers; ++i) viewers.push_back(std::make_shared<Viewer>(io, o.port, id, false));
  for (int i = 0; i < o.stalled; ++i) stalled.push_back(std::make_shared<Viewer>(io, o.port, id, true));
  // Only the normal viewers read; the stalled ones never do.
  for (auto& v : viewers) v->read();
  // The work guard keeps io.run() from returning when no operation is pending, until it is reset
  // after the run.
  auto work = asio::make_work_guard(io);
  std::thread reader([&io] { io.run(); });
  while (listedViewers(o.port, id) < o.viewers + o.stalled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Usage is sampled after the viewers are attached, so the difference covers streaming and the
  // end of the game.
  const auto [cpuBefore, peakBefore] = serverUsage(o.serverPid);

  const auto streamStart = Clock::now();
  bool failed = false;
  // Chunks are posted strictly in order with seq counting from 0; the first answer other than 200
  // stops the stream, but the game is still ended and cleaned up.
  for (std::size_t seq = 0; seq < chunks.size(); ++seq) {
    auto res = request(o.port, http::verb::post, "/api/live/" + id + "/steps?seq=" + std::to_string(seq), chunks[seq],
                       token);
    if (res.result_int() != 200) {
      std::cerr << "live_load: chunk " << seq << ": " << res.result_int() << " " << res.body() << "\n";
      failed = true;
      break;
    }
    if (o.intervalMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.intervalMs));
  }
  // Taken after the last chunk, this count shows whether the server dropped any viewers during the
  // stream, stalled ones included.
  const int stillWatching = listedViewers(o.port, id);
  // Stamped after the listing request, so the end latency is measured from here.
  const auto lastChunk = Clock::now();
  // Ending the game lets the server close the streams, which makes each reading viewer's next read
  // fail and mark it done.
  request(o.port, http::verb::post, "/api/live/" + id + "/end", "", token);
  // Polls every 5 ms until all normal viewers are done; stalled viewers are not waited for.
  for (;;) {
    bool all = true;
    for (auto& v : viewers) all = all && v->done;
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Sampled before the stalled sockets are closed, so peak memory still includes whatever the
  // server holds for them.
  const auto [cpuAfter, peak] = serverUsage(o.serverPid);
  work.reset();
  for (auto& v : stalled) {
    beast::error_code ignored;
    v->socket.close(ignored);
  }
  io.stop();
  reader.join();
  // A failed stream exits with 1 after cleanup and prints no report.
  if (failed) return 1;

  double worst = 0;
  std::size_t minBytes = SIZE_MAX, maxBytes = 0;
  for (auto& v : viewers) {
    // The slowest viewer sets the time from the last chunk to the end of its stream.
    worst = std::max(worst, std::chrono::duration<double, std::milli>(v->endedAt - lastChunk).count());
    minBytes = std::min(minBytes, v->bytes);
    maxBytes = std::max(maxBytes, v->bytes);
  }
  const double seconds = std::chrono::duration<double>(lastChunk - streamStart).count();
  // Clock ticks per second, used to turn the tick difference into seconds.
  const long hz = sysconf(_SC_CLK_TCK);
  std::printf("viewers %d (+%d stalled), chunks %zu, step bytes %zu, streamed over %.2f s\n", o.viewers, o.stalled,
              chunks.size(), stepBytes, seconds);
  std::printf("bytes per viewer: %zu to %zu (HTTP header and events)\n", minBytes, maxBytes);
  std::printf("viewers still counted after the last chunk: %d\n", stillWatching);
  std::printf("last viewer had the end %.1f ms after the last chunk\n", worst);
  std::printf("server CPU while streaming: %.2f s; server peak resident memory: %ld MiB (%ld MiB before)\n",
              static_cast<double>(cpuAfter - cpuBefore) / static_cast<double>(hz), peak / 1024, peakBefore / 1024);
  return 0;
}
