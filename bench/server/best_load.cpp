// SPDX-License-Identifier: GPL-3.0-or-later
// A small, bounded load over loopback: C connections each send keep-alive
// GET requests for D seconds and time each answer; prints requests per second
// and the 50th and 99th percentile latency.
//   best_load PORT [CONNECTIONS=8] [SECONDS=5] [PATH=/api/best]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  // TCP_NODELAY sends each small request at once instead of letting Nagle's algorithm hold it
  // back, which would add delay to the measured latency.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Reads one response (headers and a Content-Length body); false on error.
bool readResponse(int fd, std::string& buffer, int& status) {
  for (;;) {
    const std::size_t end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      // The status code starts right after "HTTP/1.1 ", so "HTTP/1.1 200 OK" yields 200.
      status = std::atoi(buffer.c_str() + 9);
      std::size_t length = 0;
      // The match counts only inside the headers, and 15 is the length of "content-length:";
      // without the header the body length is taken as 0.
      const char* cl = strcasestr(buffer.c_str(), "content-length:");
      if (cl != nullptr && cl < buffer.c_str() + end) length = std::strtoul(cl + 15, nullptr, 10);
      // The buffer may already hold part or all of the body from earlier reads, so reading goes on
      // only until the whole body is there.
      while (buffer.size() < end + 4 + length) {
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
      }
      // Drops only this response; any bytes after it stay in the buffer for the next call.
      buffer.erase(0, end + 4 + length);
      return true;
    }
    char chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: best_load PORT [CONNECTIONS] [SECONDS] [PATH]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  // At least one connection; the seconds are kept between 1 and 600, so the rate division below
  // never divides by zero.
  const int connections = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
  const int seconds = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 600) : 5;
  const std::string path = argc > 4 ? argv[4] : "/api/best";
  // HTTP/1.1 keeps the connection open by default, so each thread reuses one socket for all its
  // requests.
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // One deadline shared by every thread, so all of them stop at the same moment.
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  std::mutex mutex;
  std::vector<double> latencies;
  std::atomic<long> failures{0}, non200{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    // Each thread keeps its own latencies and merges them under the mutex once at the end, so no
    // lock is taken per request.
    threads.emplace_back([&] {
      std::vector<double> mine;
      int fd = connectTo(port);
      std::string buffer;
      // A failed connect or reconnect leaves fd at -1 and ends this thread's loop for good.
      while (fd >= 0 && Clock::now() < until) {
        const auto start = Clock::now();
        int status = 0;
        // A short write or a failed read counts as one failure and is not timed; the buffer is
        // cleared because leftovers from the old connection would be misread on the new one.
        if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()) ||
            !readResponse(fd, buffer, status)) {
          ++failures;
          ::close(fd);
          fd = connectTo(port);
          buffer.clear();
          continue;
        }
        // Answers other than 200 are still timed and counted in the request total.
        if (status != 200) ++non200;
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      if (fd >= 0) ::close(fd);
      std::lock_guard lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& t : threads) t.join();
  std::sort(latencies.begin(), latencies.end());
  // Takes the element at index q*(n-1), truncated: with 1000 samples, p99 is index 989 (from
  // 989.01); with none, the result is 0.
  const auto at = [&](double q) {
    return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
  };
  // The rate divides by the requested seconds, not the measured time.
  std::printf("%zu requests in %d s over %d connections: %.0f req/s, p50 %.3f ms, p99 %.3f ms, "
              "%ld not 200, %ld failed\n",
              latencies.size(), seconds, connections, static_cast<double>(latencies.size()) / seconds, at(0.5),
              at(0.99), non200.load(), failures.load());
  // Exits 1 if any request failed or returned a status other than 200.
  return failures.load() == 0 && non200.load() == 0 ? 0 : 1;
}
