// The keep-alive of TCP indicators: echoes answered on loopback leave the
// connection alone; an indicator address that ignores echoes (in a network
// namespace made by the test) has the connection reset; stopping the thread
// does not wait out an echo's time-out.
#include <gtest/gtest.h>
#include <linux/capability.h>

#include <chrono>

#include "support/capability.h"
#include "support/document_harness.h"
#include "support/loopback_server.h"
#include "support/network_namespace.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using tarvex::test::DocumentHarness;
using tarvex::test::LoopbackServer;
using tarvex::test::RunInNetworkNamespace;

constexpr const char* kIgnoreEchoes = "net/ipv4/icmp_echo_ignore_all";

void SetUpTcp(DocumentHarness& h, int port, int ping_interval) {
  h.doc.Settings.Port = "TCP/IP";
  h.doc.Settings.IPAddress = "127.0.0.1";
  h.doc.Settings.TCPPort = port;
  h.doc.Settings.PingInterval = ping_interval;
  h.doc.ConnType = 1;
}

// Ping interval 1 s runs a cycle every 10 ms at the harness's time scale.
TEST(PingTest, AnsweredEchoesKeepTheConnection) {
  SKIP_WITHOUT_ECHO_SOCKET();
  DocumentHarness h;
  LoopbackServer server;
  SetUpTcp(h, server.port(), 1);
  h.doc.StartCommunications();
  ASSERT_TRUE(server.Accept());
  ASSERT_NE(h.doc.PingThread, nullptr);
  EXPECT_TRUE(h.loop.TimerArmed(&h.view, TIMER_PING));
  // Ten cycles take 100 ms; a loaded machine gets far longer.
  EXPECT_TRUE(h.loop.RunUntil([&] { return h.view.Count(ViewCall::ResumePingThread) >= 10; },
                              milliseconds(10000)));
  EXPECT_EQ(h.CountLog("Reset Socket"), 0);
  EXPECT_FALSE(server.PeerClosed(milliseconds(10)));
}

TEST(PingTest, IntervalZeroStartsNoThreadAndNoTimer) {
  DocumentHarness h;
  LoopbackServer server;
  SetUpTcp(h, server.port(), 0);
  h.doc.StartCommunications();
  EXPECT_EQ(h.doc.PingThread, nullptr);
  EXPECT_FALSE(h.loop.TimerArmed(&h.view, TIMER_PING));
}

TEST(PingTest, WithoutAnyEchoSocketTheConnectionRunsWithoutKeepAlive) {
  std::string why = RunInNetworkNamespace({{"net/ipv4/ping_group_range", "1 0"}}, [] {
    ASSERT_EQ(tarvex::test::DropCapabilityForThisThread(CAP_NET_RAW), "");
    DocumentHarness h;
    LoopbackServer server;
    SetUpTcp(h, server.port(), 1);
    ::testing::internal::CaptureStderr();
    h.doc.StartCommunications();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\nCould not load ICMP.DLL\n");
    EXPECT_EQ(h.doc.PingThread, nullptr);
    EXPECT_FALSE(h.loop.TimerArmed(&h.view, TIMER_PING));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(h.loop.RunUntil([&] { return h.Status() == "Connected"; }, milliseconds(2000)));
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

TEST(PingTest, UnansweredEchoResetsTheConnection) {
  // The whole indicator lives in a namespace whose loopback ignores echoes.
  std::string why = RunInNetworkNamespace({{kIgnoreEchoes, "1"}}, [] {
    DocumentHarness h;
    LoopbackServer server;
    SetUpTcp(h, server.port(), 1);
    h.doc.StartCommunications();
    ASSERT_TRUE(server.Accept());
    // The first echo times out after 5000 ms, then the reset comes at once.
    ASSERT_TRUE(
        h.loop.RunUntil([&] { return h.CountLog("Reset Socket") == 1; }, milliseconds(8000)));
    EXPECT_TRUE(server.PeerClosed(milliseconds(1000)));
    ASSERT_TRUE(server.Accept(milliseconds(2000))) << "the reset connects again";
    EXPECT_EQ(h.CountLog("Connecting 127.0.0.1 port " + std::to_string(server.port())), 2);
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

TEST(PingTest, StopDoesNotWaitOutAnEchoUnderWay) {
  std::string why = RunInNetworkNamespace({{kIgnoreEchoes, "1"}}, [] {
    DocumentHarness h;
    LoopbackServer server;
    SetUpTcp(h, server.port(), 1);
    h.doc.StartCommunications();
    ASSERT_TRUE(server.Accept());
    h.loop.RunFor(milliseconds(100));  // the first cycle is waiting for its echo now
    auto start = Clock::now();
    h.doc.StopPingThread();
    auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_LT(took.count(), 1000);
    EXPECT_EQ(h.doc.PingThread, nullptr);
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

}  // namespace
