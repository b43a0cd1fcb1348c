// The echo service on loopback: answered echoes, an address that ignores
// echoes (a network namespace made by the test), replies told apart per handle,
// and an echo wait cut short by its cancel event.
#include "platform/net/icmp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/capability.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/sync/event.h"
#include "support/capability.h"
#include "support/network_namespace.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using tarvex::test::RunInNetworkNamespace;
using tarvex::test::Sysctls;

IPAddr Loopback() {
  return htonl(0x7F000001);
}

struct EchoResult {
  DWORD replies;
  ULONG status;
  IPAddr from;
  long long elapsed_ms;
};

EchoResult Echo(IPAddr to, DWORD timeout_ms, HANDLE cancel = nullptr) {
  HANDLE icmp = IcmpCreateFile();
  EXPECT_NE(icmp, ICMP_INVALID_HANDLE) << "no echo socket could be opened";
  if (icmp == ICMP_INVALID_HANDLE) return {0, IP_GENERAL_FAILURE, 0, 0};
  if (cancel) IcmpSetCancelEvent(icmp, cancel);
  IP_OPTION_INFORMATION options{255, 0, 0, 0, nullptr};
  ICMP_ECHO_REPLY reply{};
  auto start = Clock::now();
  DWORD n = IcmpSendEcho(icmp, to, nullptr, 0, &options, &reply, sizeof reply, timeout_ms);
  auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
  IcmpCloseHandle(icmp);
  return {n, reply.Status, reply.Address, elapsed};
}

// Where the echo goes and how the namespace answers (nothing set: the test's own).
struct EchoCase {
  const char* name;
  bool own_namespace;
  Sysctls sysctls;
  DWORD timeout_ms;
  ULONG status;
};

class IcmpEchoTest : public ::testing::TestWithParam<EchoCase> {};

TEST_P(IcmpEchoTest, ReportsWhetherTheEchoWasAnswered) {
  const EchoCase& c = GetParam();
  if (!c.own_namespace) SKIP_WITHOUT_ECHO_SOCKET();
  auto check = [&] {
    EchoResult r = Echo(Loopback(), c.timeout_ms);
    EXPECT_EQ(r.status, c.status);
    if (c.status == IP_SUCCESS) {
      EXPECT_EQ(r.replies, 1u);
      EXPECT_EQ(r.from, Loopback());
      EXPECT_LT(r.elapsed_ms, 1000);
    } else {
      EXPECT_EQ(r.replies, 0u);
      EXPECT_GE(r.elapsed_ms, static_cast<long long>(c.timeout_ms) - 5);
      EXPECT_LT(r.elapsed_ms, static_cast<long long>(c.timeout_ms) + 1000);
    }
  };
  if (!c.own_namespace) return check();
  std::string why = RunInNetworkNamespace(c.sysctls, check);
  if (!why.empty()) GTEST_SKIP() << why;
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, IcmpEchoTest,
    ::testing::Values(EchoCase{"answered", false, {}, 5000, IP_SUCCESS},
                      // Raw socket refused to nobody, datagram echo socket allowed to every group.
                      EchoCase{"answered_over_datagram_socket",
                               true,
                               {{"net/ipv4/ping_group_range", "0 2147483647"}},
                               5000,
                               IP_SUCCESS},
                      EchoCase{"ignored_times_out",
                               true,
                               {{"net/ipv4/icmp_echo_ignore_all", "1"}},
                               300,
                               IP_REQ_TIMED_OUT},
                      EchoCase{"ignored_over_datagram_socket_times_out",
                               true,
                               {{"net/ipv4/icmp_echo_ignore_all", "1"},
                                {"net/ipv4/ping_group_range", "0 2147483647"}},
                               300,
                               IP_REQ_TIMED_OUT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IcmpTest, TwoHandlesEchoingAtOnceEachGetTheirOwnReplies) {
  SKIP_WITHOUT_ECHO_SOCKET();
  // On loopback a raw socket sees every echo of the machine, requests included.
  std::atomic<int> answered{0};
  auto pinger = [&] {
    HANDLE icmp = IcmpCreateFile();
    ASSERT_NE(icmp, ICMP_INVALID_HANDLE);
    for (int i = 0; i < 50; ++i) {
      ICMP_ECHO_REPLY reply{};
      if (IcmpSendEcho(icmp, Loopback(), nullptr, 0, nullptr, &reply, sizeof reply, 2000) == 1 &&
          reply.Status == IP_SUCCESS)
        ++answered;
    }
    IcmpCloseHandle(icmp);
  };
  std::thread a(pinger), b(pinger);
  a.join();
  b.join();
  EXPECT_EQ(answered.load(), 100);
}

TEST(IcmpTest, CancelEventEndsTheWaitAtOnce) {
  std::string why = RunInNetworkNamespace({{"net/ipv4/icmp_echo_ignore_all", "1"}}, [] {
    HANDLE cancel = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread canceller([cancel] {
      std::this_thread::sleep_for(milliseconds(100));
      SetEvent(cancel);
    });
    EchoResult r = Echo(Loopback(), 5000, cancel);
    canceller.join();
    EXPECT_EQ(r.replies, 0u);
    EXPECT_EQ(r.status, IP_GENERAL_FAILURE);
    EXPECT_LT(r.elapsed_ms, 1500) << "the 5000 ms wait was not cut short";
    // Still set: a later echo gives up before it waits.
    EXPECT_LT(Echo(Loopback(), 5000, cancel).elapsed_ms, 500);
    CloseHandle(cancel);
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

TEST(IcmpTest, NoHandleWithoutRawSocketsOrDatagramEchoRights) {
  // Datagram echo sockets allowed to no group, raw sockets without CAP_NET_RAW.
  std::string why = RunInNetworkNamespace({{"net/ipv4/ping_group_range", "1 0"}}, [] {
    std::string dropped = tarvex::test::DropCapabilityForThisThread(CAP_NET_RAW);
    ASSERT_EQ(dropped, "");
    EXPECT_EQ(IcmpCreateFile(), ICMP_INVALID_HANDLE);
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

TEST(IcmpTest, ReplyBufferTooSmallForOneRecordSendsNothing) {
  SKIP_WITHOUT_ECHO_SOCKET();
  HANDLE icmp = IcmpCreateFile();
  ASSERT_NE(icmp, ICMP_INVALID_HANDLE);
  char small[4];
  EXPECT_EQ(IcmpSendEcho(icmp, Loopback(), nullptr, 0, nullptr, small, sizeof small, 100), 0u);
  IcmpCloseHandle(icmp);
}

// Options the socket refuses are not quietly dropped: an echo that went out
// with another TTL than asked for would report the wrong thing.
TEST(IcmpTest, OptionsTheSocketRefusesSendNothing) {
  SKIP_WITHOUT_ECHO_SOCKET();
  HANDLE icmp = IcmpCreateFile();
  ASSERT_NE(icmp, ICMP_INVALID_HANDLE);
  IP_OPTION_INFORMATION options{0, 0, 0, 0, nullptr};  // TTL 0 is no TTL a packet can carry
  ICMP_ECHO_REPLY reply{};
  EXPECT_EQ(IcmpSendEcho(icmp, Loopback(), nullptr, 0, &options, &reply, sizeof reply, 1000), 0u);
  EXPECT_EQ(reply.Status, IP_GENERAL_FAILURE);
  IcmpCloseHandle(icmp);
}

}  // namespace
