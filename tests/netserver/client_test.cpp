// Clients over loopback: the history first, broadcast lines, the virtual
// indicator's answers and the server's log.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/net/winsock_errors.h"
#include "server_fixture.h"
#include "support/network_namespace.h"
#include "support/run_command.h"

namespace {

using namespace std::string_literals;
using tarvex::test::ServerTest;
using tarvex::test::TcpClient;

using ClientTest = ServerTest;

// The answer to "D", with its NUL.
const std::string kDisplay = "\n    \r\0"s;

TEST_F(ClientTest, ANewClientGetsTheHistoryFirstThenEachNewLine) {
  Start();
  BroadcastLine("  line 1\r\n", TRUE);
  BroadcastLine("  line 2\r\n", TRUE);
  auto first = Connect();
  EXPECT_EQ(Receive(*first, 20), "  line 1\r\n  line 2\r\n");
  auto second = Connect();
  BroadcastLine("  line 3\r\n", TRUE);
  EXPECT_EQ(Receive(*second, 30), "  line 1\r\n  line 2\r\n  line 3\r\n");
  EXPECT_EQ(Receive(*first, 10), "  line 3\r\n");
  EXPECT_TRUE(window_.Logged("Connection accepted on socket " +
                             std::to_string(GetFirstClient()->Socket) + " from: 127.0.0.1"));
}

TEST_F(ClientTest, AboutLinesComeInOrderEachWithItsNul) {
  Start();
  auto client = Connect();
  client->Send("A\rB\rB\rB\rB\r");
  EXPECT_EQ(Receive(*client, 71),
            "\nSMA:1/1\r\0\nMFG:Halvorik Scale Mfg Co\r\0\nMOD:Virtual SMA Indicator\r\0"
            "\nREV:1\r\0\nEND:\r\0"s);
  client->Send("b\r");
  EXPECT_EQ(Receive(*client, 4), "\n?\r\0"s);
  client->Send("a\n");
  EXPECT_EQ(Receive(*client, 10), "\nSMA:1/1\r\0"s);
}

TEST_F(ClientTest, LineRequestsAndTheirAnswers) {
  // Each input is followed by "D\r", whose answer marks the end: anything
  // before it is what the input itself drew.
  struct Case {
    std::string input;
    std::string answer;
  };
  const Case cases[] = {
      {"W123\r", ""},
      {"p\rR\rz\r", ""},
      {"x\r", "\n?\r\0"s},
      {"\r\n", ""},
      {"\0\0\n"s, ""},
      {"AB\x1b", ""},  // ESC drops the line, so "D" stands alone after it
      {"d\0"s, kDisplay},
      {"GET / HTTP/1.0\r\n", "\n?\r\0"s},
      {std::string(1, '\xff') + "\r", "\n?\r\0"s},
  };
  Start();
  auto client = Connect();
  for (const Case& c : cases) {
    client->Send(c.input + "D\r");
    std::string expected = c.answer + kDisplay;
    EXPECT_EQ(Receive(*client, expected.size()), expected) << c.input;
  }
}

TEST_F(ClientTest, OneClientsUnendedLineLeavesAnothersRequestsAlone) {
  // The first client leaves a line without its end; the second client's "D"
  // must be answered as "D" alone. Then the first client ends its line and
  // gets what that line alone draws, followed by the answer to "D".
  struct Case {
    std::string unended;
    std::string answer;
  };
  const Case cases[] = {
      {"!xyz", ""},
      {"A", "\nSMA:1/1\r\0"s},
      {"xyz", "\n?\r\0"s},
      {"W", ""},
  };
  Start();
  auto a = Connect();
  ClientInfo* a_record = GetFirstClient();
  auto b = Connect();
  for (const Case& c : cases) {
    // The server has read the unended line before the other request comes.
    const DWORD before = a_record->BytesIn;
    a->Send(c.unended);
    ASSERT_TRUE(
        RunUntil([&] { return a_record->BytesIn == before + c.unended.size(); }, {a.get()}));
    b->Send("D\r");
    EXPECT_EQ(Receive(*b, kDisplay.size()), kDisplay) << c.unended;
    a->Send("\rD\r");
    std::string expected = c.answer + kDisplay;
    EXPECT_EQ(Receive(*a, expected.size()), expected) << c.unended;
  }
}

TEST_F(ClientTest, AReplacedLineGoesToEveryClientAndIntoTheHistory) {
  Start();
  BroadcastLine("  03/05/2017,14:05:09,  1234.5,1\r\n", TRUE);
  auto a = Connect();
  auto b = Connect();
  Receive(*a, 34);
  Receive(*b, 34);
  a->Send("!  03/05/2017,15:00:00\r!  03/05/2017,14:05:09,  1.0,1\r");
  EXPECT_EQ(Receive(*b, 30), "  03/05/2017,14:05:09,  1.0,1\r");
  EXPECT_EQ(Receive(*a, 30), "  03/05/2017,14:05:09,  1.0,1\r");
  auto c = Connect();
  EXPECT_EQ(Receive(*c, 30), "  03/05/2017,14:05:09,  1.0,1\r");
}

TEST_F(ClientTest, AClosingClientIsLoggedAndCounted) {
  Start();
  auto client = Connect();
  SOCKET socket = GetFirstClient()->Socket;
  client->Send("D\rxyz\r");
  Receive(*client, 11);
  client.reset();
  ASSERT_TRUE(RunUntil([] { return Clients() == 0; }));
  EXPECT_TRUE(window_.Logged("Closing socket: " + std::to_string(socket)));
  ASSERT_EQ(window_.closed.size(), 1u);
  EXPECT_EQ(window_.closed[0][1], 6u);   // bytes in
  EXPECT_EQ(window_.closed[0][2], 11u);  // the two answers with their NULs
}

TEST_F(ClientTest, TheProgramsKeepAliveFreesAVanishedPeersPlaceWithinTwoMinutes) {
  // A client of the virtual indicator may send nothing for hours; the system's
  // keep-alive probes find out whether its host is still there.
  constexpr KeepAlive kProgram{};
  static_assert(kProgram.Seconds() <= 120, "a vanished peer's place must be free in 2 minutes");
  Start();
  auto client = Connect();
  const int socket = GetFirstClient()->Socket;
  auto option = [socket](int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    EXPECT_EQ(::getsockopt(socket, level, name, &value, &size), 0) << name;
    return value;
  };
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), kProgram.IdleS);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), kProgram.IntervalS);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), kProgram.Probes);
  // Probes go only over an idle connection; one the server sends lines to
  // needs its own limit on data left unacknowledged.
  EXPECT_EQ(option(IPPROTO_TCP, TCP_USER_TIMEOUT), kProgram.Seconds() * 1000);
}

// A peer whose host vanished (switched off, cable pulled), in a network
// namespace of the test's own: once its clients are connected, every packet
// from or to 127.0.0.2 is dropped. The keep-alive is shortened to 3 seconds
// (1 s silence, then 2 probes a second apart), as the program's 2 minutes
// would make the test wait for them.
struct VanishCase {
  const char* name;
  bool sent_lines;  // lines go out to the peer after it vanished
};

void PrintTo(const VanishCase& c, std::ostream* os) {
  *os << c.name;
}

class VanishedPeer : public ServerTest, public testing::WithParamInterface<VanishCase> {};

TEST_P(VanishedPeer, IsDroppedWithinTheKeepAliveAndALiveOneStays) {
  constexpr KeepAlive kShort{1, 1, 2};
  const std::string why = tarvex::test::RunInNetworkNamespace({}, [&] {
    Start(nullptr, kMaxClients, kShort);
    BroadcastLine("  line 1\r\n", TRUE);
    auto alive = Connect();
    auto gone = Connect(0, "127.0.0.2");
    ASSERT_EQ(Receive(*alive, 10), "  line 1\r\n");
    ASSERT_EQ(Receive(*gone, 10), "  line 1\r\n");
    const auto dropped = tarvex::test::RunCommand(
        {"nft", "-f", "-"},
        "table ip vanish {\n"
        "  chain in { type filter hook input priority 0; ip saddr 127.0.0.2 drop; }\n"
        "  chain out { type filter hook output priority 0; ip daddr 127.0.0.2 drop; }\n"
        "}\n");
    ASSERT_EQ(dropped.exit_code, 0) << dropped.output;
    const auto vanished = std::chrono::steady_clock::now();
    if (GetParam().sent_lines) BroadcastLine("  line 2\r\n", TRUE);
    ASSERT_TRUE(loop_.RunUntil([] { return Clients() == 1; }, std::chrono::seconds(60)))
        << "the vanished peer still holds its place";
    const auto took = std::chrono::steady_clock::now() - vanished;
    EXPECT_GE(took, std::chrono::seconds(kShort.IdleS)) << "dropped before its keep-alive ran out";
    EXPECT_LE(took, std::chrono::seconds(4 * kShort.Seconds()));
    std::printf("%s: dropped after %lld ms\n", GetParam().name,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_EQ(window_.closed.size(), 1u);
    // The live client's probes were answered: it stays and gets new lines.
    BroadcastLine("  line 3\r\n", TRUE);
    const std::string lines =
        std::string(GetParam().sent_lines ? "  line 2\r\n" : "") + "  line 3\r\n";
    EXPECT_EQ(Receive(*alive, lines.size()), lines);
    EXPECT_FALSE(alive->closed());
    StopHttpServer();
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

INSTANTIATE_TEST_SUITE_P(ClientTest, VanishedPeer,
                         testing::Values(VanishCase{"Silent", false},
                                         VanishCase{"SentLines", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, StartingLogsTheHostAndPortAndABusyPortFails) {
  Start();
  ASSERT_FALSE(window_.logs.empty());
  EXPECT_EQ(window_.logs.front().rfind("HTTP Server Started: ", 0), 0u);
  EXPECT_TRUE(window_.logs.front().ends_with("] on port " + std::to_string(port_)));
  int busy = port_;
  StopHttpServer();
  tarvex::test::TcpClient none(busy);
  EXPECT_FALSE(none.connected());

  // Another listener holds the port: the start fails and says why.
  tarvex::test::LoopbackServer holder;
  window_.logs.clear();
  ServerConfig config{&window_, tarvex::test::kSocketMsg, tarvex::test::kNotifyMsg,
                      static_cast<USHORT>(holder.port()), nullptr};
  EXPECT_FALSE(StartHttpServer(&config));
  EXPECT_EQ(window_.logs, std::vector<std::string>{"bind() error : Address already in use"});
}

TEST_F(ClientTest, AServerStartedAgainTakesItsPortWhileTheOldConnectionsLinger) {
  // The server closes its clients first when it stops, so their ends stay in
  // TIME_WAIT for a minute; a program started again at once must still listen.
  Start();
  auto client = Connect();
  client->Send("D\r");
  Receive(*client, 1);
  StopHttpServer();
  client.reset();
  window_.logs.clear();
  ServerConfig config{&window_, tarvex::test::kSocketMsg, tarvex::test::kNotifyMsg,
                      static_cast<USHORT>(port_), nullptr};
  EXPECT_TRUE(StartHttpServer(&config)) << (window_.logs.empty() ? "" : window_.logs.front());
  auto again = Connect();
  EXPECT_TRUE(again->connected());
}

}  // namespace

namespace {

TEST(LocalAddress, DottedTextThatFitsOrAClearFailure) {
  char buffer[128];
  int size = sizeof buffer;
  if (GetLocalAddress(buffer, &size) == 0) {
    unsigned a, b, c, d;
    char rest;
    EXPECT_EQ(std::sscanf(buffer, "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest), 4) << buffer;
    EXPECT_EQ(size, static_cast<int>(std::strlen(buffer)));
    // A buffer without room for that text and its end is refused.
    std::vector<char> small(static_cast<size_t>(size), 'x');
    int small_size = size;
    EXPECT_EQ(GetLocalAddress(small.data(), &small_size), -1);
    char host[256] = "";
    ::gethostname(host, sizeof host);
    // (The host name itself goes through the same buffer first.)
    if (std::strlen(host) < small.size()) {
      EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
      EXPECT_EQ(small_size, size);
    }
  } else {
    // This machine's name has no address: the buffer is left empty.
    EXPECT_STREQ(buffer, "");
  }
}

}  // namespace
