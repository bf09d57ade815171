// SPDX-License-Identifier: GPL-3.0-or-later
// The window's event gate on a socket pair standing for the connection to the
// window system: a look fetches only when something came, when a call may have
// left events in the client's queue, or when housekeeping is due; a sleep ends
// when something comes.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "frontends/window/event_gate.h"

namespace gd::window {
namespace {

using namespace std::chrono_literals;
using Clock = EventGate::Clock;

class EventGateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  void TearDown() override {
    close(fds[0]);
    close(fds[1]);
  }
  void serverSends() { ASSERT_EQ(write(fds[1], "k", 1), 1); }
  void clientReads() {
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
  }
  int fds[2] = {-1, -1};
};

TEST_F(EventGateTest, ALookFetchesOnlyWhenSomethingMayBeWaiting) {
  EventGate gate(fds[0]);
  const Clock::time_point t = Clock::now();
  const auto look = [&gate](Clock::time_point at) { return gate.wait(at, at); };
  EXPECT_TRUE(look(t)) << "nothing fetched yet";
  gate.fetched(t);
  EXPECT_FALSE(look(t + 1ms)) << "quiet connection";
  serverSends();
  EXPECT_TRUE(look(t + 1ms)) << "the server sent something";
  clientReads();
  gate.fetched(t + 1ms);
  EXPECT_FALSE(look(t + 2ms));
  gate.touch();
  EXPECT_TRUE(look(t + 2ms)) << "a call may have left events in the client's queue";
  gate.fetched(t + 2ms);
  EXPECT_FALSE(look(t + 2ms + EventGate::kHousekeeping - 1ms));
  EXPECT_TRUE(look(t + 2ms + EventGate::kHousekeeping)) << "housekeeping";
}

TEST_F(EventGateTest, ASleepEndsWhenTheServerSends) {
  EventGate gate(fds[0]);
  const Clock::time_point start = Clock::now();
  gate.fetched(start);
  // Nothing comes: the sleep lasts to its deadline, and nothing is fetched.
  EXPECT_FALSE(gate.wait(start + 20ms, start));
  EXPECT_GE(Clock::now() - start, 20ms);
  // A sleep without a deadline lasts to the next housekeeping fetch.
  const Clock::time_point before = Clock::now();
  gate.fetched(before);
  EXPECT_TRUE(gate.wait(std::nullopt, before));
  EXPECT_GE(Clock::now() - before, EventGate::kHousekeeping);
  // Something comes 20 ms into a 5 s sleep: the sleep ends then. With the
  // housekeeping moment beyond the deadline, only the connection can make the
  // sleep end true, whatever the machine's load.
  const Clock::time_point asleep = Clock::now();
  gate.fetched(asleep + 1h);
  std::thread server([this] {
    std::this_thread::sleep_for(20ms);
    serverSends();
  });
  EXPECT_TRUE(gate.wait(asleep + 5s, asleep));
  const auto slept = Clock::now() - asleep;
  server.join();
  EXPECT_GE(slept, 20ms);
}

}  // namespace
}  // namespace gd::window
