// A peer on the network that floods the server: more clients than it serves,
// connections that come and go by the thousand, the program's descriptors used
// up. The server serves its clients on, its log stays short, and it never
// spins; a connection it cannot keep is closed and never touched again.
#include <sys/resource.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "netserver/server_state.h"
#include "platform/net/winsock.h"
#include "server_fixture.h"
#include "support/no_free_descriptor.h"

// ThreadSanitizer's runtime brings its own allocation operators, which a test
// program cannot replace; the one test that needs a failing allocation runs in
// the other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVEX_NO_NEW_REPLACEMENT 1
#endif
#endif

#ifndef TARVEX_NO_NEW_REPLACEMENT
namespace {
// Set by a test: the next allocation that may fail (new (std::nothrow)) does.
bool FailNextNothrowNew = false;
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (std::exchange(FailNextNothrowNew, false)) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tarvex::test::ClosedCount;
using tarvex::test::NoFreeDescriptor;
using tarvex::test::ServerTest;
using tarvex::test::TcpClient;

const std::string kHistory = "  line 1\r\n";
// What follows the number in the server's summary of a minute's refusals.
const std::string kRefusedSummary =
    " connections refused in the last minute (at most 64 clients at once, 8 from one address)";

// What follows the number in the summary of a minute's connections closed to
// make room for another host's.
const std::string kMadeRoomSummary =
    " connections closed in the last minute to make room for clients of other addresses";

long long Millis(Clock::duration span) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

// The server's timers 100 times faster: its minute lasts 600 ms, a rest 10 ms.
class FloodTest : public ServerTest {
 protected:
  static constexpr auto kMinute = 600ms;
  FloodTest() : ServerTest(100) {}

  // The lines logged that start with `start`.
  std::vector<std::string> LogsStarting(const std::string& start) const {
    std::vector<std::string> found;
    for (const auto& l : window_.logs)
      if (l.starts_with(start)) found.push_back(l);
    return found;
  }

  // The sum of N over the lines "N<rest>".
  int SummedUp(const std::string& rest) const {
    int sum = 0;
    for (const auto& l : window_.logs) {
      int n = 0;
      int used = 0;
      if (std::sscanf(l.c_str(), "%d%n", &n, &used) == 1 && l.substr(used) == rest) sum += n;
    }
    return sum;
  }

  // The server's minutes that end within `span` at most: those it holds whole,
  // the one under way at its start and the one its end falls in.
  static size_t MinutesIn(Clock::duration span) { return static_cast<size_t>(span / kMinute) + 2; }

  static std::vector<TcpClient*> Pointers(const std::vector<std::unique_ptr<TcpClient>>& all) {
    std::vector<TcpClient*> out;
    for (const auto& c : all) out.push_back(c.get());
    return out;
  }
};

#ifndef TARVEX_NO_NEW_REPLACEMENT
constexpr DWORD kLoopbackAddress = 0x7F000001;  // 127.0.0.1, host byte order

TEST_F(FloodTest, AConnectionWithoutARecordIsClosedAndNothingGoesToItsNumber) {
  Start();
  BroadcastLine(kHistory, TRUE);
  // A listener of the same socket layer with a connection of its own waiting.
  const int side_port = tarvex::test::UnusedLoopbackPort();
  SOCKET side = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_EQ(ws::bind(side, kLoopbackAddress, static_cast<USHORT>(side_port)), 0);
  ASSERT_EQ(ws::listen(side, 1), 0);
  TcpClient bystander(side_port);
  // While the server logs the connection it could not keep, the listener
  // takes its own: the system hands out the lowest free number, the one the
  // server has just closed.
  SOCKET taken = INVALID_SOCKET;
  window_.on_log = [&](const std::string& text) {
    if (!text.starts_with("Connection on socket") || taken != INVALID_SOCKET) return;
    SOCKADDR_IN peer{};
    int size = sizeof peer;
    taken = ws::accept(side, &peer, &size);
  };
  FailNextNothrowNew = true;  // no record for the next client
  TcpClient unlisted(port_);
  ASSERT_TRUE(RunUntil([&] { return unlisted.closed(); }, {&unlisted}));
  ASSERT_NE(taken, INVALID_SOCKET) << "no line said the connection was closed\n"
                                   << testing::PrintToString(window_.logs);
  ASSERT_TRUE(window_.Logged("Connection on socket " + std::to_string(taken) +
                             " from: 127.0.0.1 closed: no memory for a client record"))
      << "the number was not handed out again; the test proves nothing\n"
      << testing::PrintToString(window_.logs);
  EXPECT_TRUE(LogsStarting("Connection accepted").empty()) << testing::PrintToString(window_.logs);
  EXPECT_EQ(Clients(), 0u);
  loop_.RunFor(50ms);
  bystander.Pump();
  EXPECT_EQ(bystander.received(), "") << "the server wrote to a socket it had closed";
  EXPECT_EQ(unlisted.received(), "");
  ws::closesocket(taken);
  ws::closesocket(side);
}
#endif

TEST_F(FloodTest, ClientsBeyondTheMostAreTurnedAwayAtOnceAndCountedOnceAMinute) {
  Start();
  BroadcastLine(kHistory, TRUE);
  std::vector<std::unique_ptr<TcpClient>> clients;
  // Each from a host of its own, so only the cap turns the later ones away.
  for (int i = 0; i < kMaxClients; ++i)
    clients.push_back(Connect(0, tarvex::test::LoopbackHost(i)));
  // The come-and-go lines of these have been summed up by the minute's end.
  ASSERT_TRUE(RunUntil([&] { return SummedUp(" connections in the last minute") > 0; }));
  window_.logs.clear();
  const auto refusals_start = Clock::now();

  // From one of the hosts served: it holds as many places as any other, so
  // its newcomers take none of theirs.
  constexpr int kRefused = 100;
  for (int i = 0; i < kRefused; ++i)
    clients.push_back(std::make_unique<TcpClient>(port_, 0, tarvex::test::LoopbackHost(0)));
  auto all = Pointers(clients);
  ASSERT_TRUE(RunUntil(
      [&] { return ClosedCount(clients, kMaxClients) == clients.size() - kMaxClients; }, all));
  for (size_t i = kMaxClients; i < clients.size(); ++i) EXPECT_EQ(clients[i]->received(), "");
  EXPECT_EQ(Clients(), static_cast<size_t>(kMaxClients));
  ASSERT_TRUE(RunUntil([&] { return SummedUp(kRefusedSummary) == kRefused; }, all))
      << testing::PrintToString(window_.logs);
  const auto refusals_time = Clock::now() - refusals_start;
  EXPECT_EQ(LogsStarting("Connection refused from: "),
            std::vector<std::string>{
                "Connection refused from: 127.1.0.1 (64 clients connected, the most at once)"});
  // The first refusal, and a summary a minute.
  EXPECT_LE(window_.logs.size(), 1u + MinutesIn(refusals_time))
      << Millis(refusals_time) << " ms: " << testing::PrintToString(window_.logs);

  // The served clients got the history and get new lines; one that leaves
  // makes room for a new one.
  BroadcastLine("  line 2\r\n", TRUE);
  for (int i = 0; i < kMaxClients; ++i)
    ASSERT_EQ(Receive(*clients[i], 20), kHistory + "  line 2\r\n");
  clients.erase(clients.begin());
  ASSERT_TRUE(RunUntil([] { return Clients() == kMaxClients - 1; }));
  auto newcomer = Connect();
  EXPECT_EQ(Receive(*newcomer, 20), kHistory + "  line 2\r\n");
}

TEST_F(FloodTest, OneHostsIdleConnectionsTakeItsShareAndShutNoOtherHostOut) {
  Start();
  BroadcastLine(kHistory, TRUE);
  // As many connections as the server serves, from one host, sending nothing.
  std::vector<std::unique_ptr<TcpClient>> idle;
  for (int i = 0; i < kMaxClients; ++i)
    idle.push_back(std::make_unique<TcpClient>(port_, 0, "127.0.0.2"));
  auto all = Pointers(idle);
  ASSERT_TRUE(RunUntil([&] { return Clients() + ClosedCount(idle) == idle.size(); }, all))
      << Clients() << " served, " << ClosedCount(idle) << " refused";
  EXPECT_EQ(Clients(), static_cast<size_t>(kMaxClientsPerAddress));

  // Another host is served at once.
  auto other = Connect(0, "127.0.0.3");
  other->Send("D\r");
  const std::string display("\n    \r\0", 7);
  EXPECT_EQ(Receive(*other, kHistory.size() + display.size()), kHistory + display);

  // The host's served connections keep their lines; those turned away got nothing.
  BroadcastLine("  line 2\r\n", TRUE);
  for (auto& c : idle) {
    if (c->closed()) {
      EXPECT_EQ(c->received(), "");
      continue;
    }
    EXPECT_EQ(Receive(*c, 2 * kHistory.size()), kHistory + "  line 2\r\n");
  }
  ASSERT_TRUE(RunUntil(
      [&] { return SummedUp(kRefusedSummary) == kMaxClients - kMaxClientsPerAddress; }, all))
      << testing::PrintToString(window_.logs);
  EXPECT_EQ(LogsStarting("Connection refused from: "),
            std::vector<std::string>{"Connection refused from: 127.0.0.2 (8 clients connected "
                                     "from it, the most from one address)"});
}

TEST_F(FloodTest, UnderASmallCapOneHostStillLeavesPlacesToOthers) {
  // A small limit of open files leaves the server 4 places (see the program's
  // start); one host's share must shrink with them.
  Start(nullptr, 4);
  std::vector<std::unique_ptr<TcpClient>> idle;
  for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<TcpClient>(port_, 0, "127.0.0.2"));
  auto all = Pointers(idle);
  ASSERT_TRUE(RunUntil([&] { return Clients() + ClosedCount(idle) == idle.size(); }, all));
  EXPECT_EQ(Clients(), 2u);
  auto other = Connect(0, "127.0.0.3");
  EXPECT_EQ(Clients(), 3u);
  EXPECT_EQ(LogsStarting("Connection refused from: "),
            std::vector<std::string>{"Connection refused from: 127.0.0.2 (2 clients connected "
                                     "from it, the most from one address)"});
}

TEST_F(FloodTest, HostsThatFillTheServerTogetherGiveWayToAnotherHost) {
  Start();
  BroadcastLine(kHistory, TRUE);
  auto reader = Connect(0, "127.0.0.3");
  ASSERT_EQ(Receive(*reader, kHistory.size()), kHistory);
  // Ten hosts of one peer, each with its share of idle connections: together
  // more than the server serves.
  const auto flood_start = Clock::now();
  std::vector<std::unique_ptr<TcpClient>> idle;
  for (int host = 2; host <= 11; ++host) {
    for (int i = 0; i < kMaxClientsPerAddress; ++i)
      idle.push_back(std::make_unique<TcpClient>(port_, 0, "127.0.1." + std::to_string(host)));
  }
  auto all = Pointers(idle);
  all.push_back(reader.get());
  ASSERT_TRUE(RunUntil([&] { return Clients() + ClosedCount(idle) == idle.size() + 1; }, all))
      << Clients() << " served, " << ClosedCount(idle) << " closed";
  ASSERT_EQ(Clients(), static_cast<size_t>(kMaxClients));

  // A client of yet another host is served at once.
  TcpClient newcomer(port_, 0, "127.0.0.1");
  ASSERT_TRUE(newcomer.connected());
  newcomer.Send("D\r");
  const std::string display("\n    \r\0", 7);
  EXPECT_EQ(Receive(newcomer, kHistory.size() + display.size()), kHistory + display);
  EXPECT_FALSE(newcomer.closed()) << testing::PrintToString(window_.logs);
  EXPECT_EQ(Clients(), static_cast<size_t>(kMaxClients));

  // The client that was receiving lines keeps them, and so does the newcomer.
  BroadcastLine("  line 2\r\n", TRUE);
  EXPECT_EQ(Receive(*reader, 10), "  line 2\r\n");
  EXPECT_EQ(Receive(newcomer, 10), "  line 2\r\n");

  // The first connection closed to make room is said, the rest summed up: a
  // line a minute at most, not one each.
  all.push_back(&newcomer);
  ASSERT_TRUE(RunUntil([&] { return SummedUp(kMadeRoomSummary) > 0; }, all))
      << testing::PrintToString(window_.logs);
  const auto made_room = LogsStarting("Connection on socket ");
  ASSERT_FALSE(made_room.empty()) << testing::PrintToString(window_.logs);
  EXPECT_LE(made_room.size(), MinutesIn(Clock::now() - flood_start))
      << testing::PrintToString(window_.logs);
  EXPECT_TRUE(made_room[0].find(" from: 127.0.1.8 closed") != std::string::npos &&
              made_room[0].ends_with(
                  " closed to make room for a client from: 127.0.1.9 (64 clients connected, the "
                  "most at once, 8 of them from its address)"))
      << made_room[0];
}

TEST_F(FloodTest, ComeAndGoLinesPastAFewASecondAreSummedUp) {
  Start();
  const auto storm_start = Clock::now();
  constexpr int kStorm = 300;
  std::vector<std::unique_ptr<TcpClient>> storm;
  for (int round = 0; round < kStorm / 30; ++round) {
    for (int i = 0; i < 30; ++i)
      storm.push_back(std::make_unique<TcpClient>(port_, 0, tarvex::test::LoopbackHost(i)));
    ASSERT_TRUE(RunUntil([] { return Clients() == 30; }));
    storm.clear();
    ASSERT_TRUE(RunUntil([] { return Clients() == 0; }));
  }
  ASSERT_TRUE(RunUntil([&] { return SummedUp(" connections in the last minute") == kStorm; }))
      << testing::PrintToString(window_.logs);
  const auto storm_time = Clock::now() - storm_start;
  // The start, a few lines one by one, and a summary a minute.
  EXPECT_LE(window_.logs.size(), 1u + 5u + MinutesIn(storm_time))
      << Millis(storm_time) << " ms: " << testing::PrintToString(window_.logs);

  // Once the storm has passed, a client's lines are written as before: past
  // the burst's second, and once a minute has ended with nothing held back (the
  // storm's last closings may have fallen into the minute after its sum).
  loop_.RunFor(1100ms);
  ASSERT_TRUE(RunUntil([] { return !ConnectionLines.lines.Summing(); }));
  window_.logs.clear();
  auto client = Connect();
  const std::string socket = std::to_string(GetFirstClient()->Socket);
  client.reset();
  ASSERT_TRUE(RunUntil([] { return Clients() == 0; }));
  EXPECT_EQ(window_.logs, (std::vector<std::string>{
                              "Connection accepted on socket " + socket + " from: 127.0.0.1",
                              "Closing socket: " + socket}));
}

// A loopback client from `host` (127.0.0.1 when 0) that asks for the display
// and resets the connection at once, before the server answers: the answer
// then fails to go out.
void RequestAndReset(int port, int host = 0) {
  TcpClient client(port, 0, host != 0 ? tarvex::test::LoopbackHost(host) : std::string());
  ASSERT_TRUE(client.connected());
  client.Send("D\r");
  ASSERT_TRUE(client.all_sent());
  client.Reset();
}

TEST_F(FloodTest, ClientsThatResetAfterARequestWriteAFewErrorLinesNotOneEach) {
  Start();
  BroadcastLine(kHistory, TRUE);
  auto failed_sends = [this] {
    size_t n = 0;
    for (const auto& l : window_.logs)
      if (l.starts_with("send()") || l.starts_with("recv()")) ++n;
    return n;
  };
  // One such client alone: its failed answer is written.
  ASSERT_NO_FATAL_FAILURE(RequestAndReset(port_));
  ASSERT_TRUE(RunUntil([&] { return window_.closed.size() == 1; }));
  ASSERT_EQ(failed_sends(), 1u) << "no answer failed; the test proves nothing\n"
                                << testing::PrintToString(window_.logs);
  loop_.RunFor(1100ms);  // past the minute and the burst
  window_.logs.clear();
  window_.closed.clear();

  const auto storm_start = Clock::now();
  constexpr int kStorm = 120;
  for (int round = 0; round < kStorm / 30; ++round) {
    // Each from a host of its own: the server may not have seen the resets
    // of the earlier ones yet, and one host has only a share of the places.
    for (int i = 0; i < 30; ++i) ASSERT_NO_FATAL_FAILURE(RequestAndReset(port_, i + 1));
    const size_t gone = static_cast<size_t>(30 * (round + 1));
    ASSERT_TRUE(RunUntil([&] { return window_.closed.size() == gone; }))
        << window_.closed.size() << " of " << gone;
  }
  const auto storm_time = Clock::now() - storm_start;
  // A few lines one by one, and no more than a summary a minute.
  EXPECT_LE(window_.logs.size(), 5u + MinutesIn(storm_time))
      << Millis(storm_time) << " ms: " << testing::PrintToString(window_.logs);
}

std::chrono::microseconds CpuTime() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto of = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return of(usage.ru_utime) + of(usage.ru_stime);
}

// At the real pace: the listener rests a whole second after a failed accept.
using DescriptorTest = ServerTest;

TEST_F(DescriptorTest, UsedUpDescriptorsRestTheListenerInsteadOfSpinning) {
  Start();
  auto reader = Connect();
  // One that comes and goes first: a sanitizer checks the type of a socket
  // that goes away, and the first time it needs descriptors of its own.
  Connect().reset();
  ASSERT_TRUE(RunUntil([] { return Clients() == 1; }));
  std::vector<std::unique_ptr<TcpClient>> waiting;
  for (int i = 0; i < 5; ++i) waiting.push_back(std::make_unique<TcpClient>(port_));
  window_.logs.clear();
  std::string expected;
  auto cpu_before = CpuTime();
  {
    NoFreeDescriptor limit;
    for (int i = 0; i < 5; ++i) {
      BroadcastLine("  line " + std::to_string(i) + "\r\n", TRUE);
      expected += "  line " + std::to_string(i) + "\r\n";
      loop_.RunFor(100ms);
      reader->Pump();
    }
  }
  auto cpu_used = CpuTime() - cpu_before;
  EXPECT_EQ(window_.logs, std::vector<std::string>{"accept() error : Too many open files"});
  // A spinning loop would have used the whole half second.
  EXPECT_LT(cpu_used, 150ms);
  // The client that was served before still gets its lines.
  EXPECT_EQ(Receive(*reader, expected.size()), expected);
  // With descriptors free again, the waiting connections are taken after the rest.
  EXPECT_TRUE(RunUntil([] { return Clients() == 6; }));
}

}  // namespace
