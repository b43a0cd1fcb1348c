// CAsyncSocket against a loopback listener: notifications on the loop's
// thread, WinSock error codes, and the owner deleting the socket in a handler.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/net/asyncsocket.h"
#include "resources/string_table.h"
#include "support/loopback_server.h"
#include "support/poll_loop.h"

namespace {

using std::chrono::milliseconds;
using tarvex::test::LoopbackServer;
using tarvex::test::PollLoop;

// Records every notification; reads `read_size` bytes per receive notification
// (0: does not read at all).
class RecordingSocket : public CAsyncSocket {
 public:
  int read_size = 255;
  std::vector<int> connects, closes;
  int sends = 0;
  int receives = 0;
  std::string received;
  bool delete_self_on_connect = false;
  bool delete_self_on_close = false;
  bool* gone = nullptr;  // set when the socket is destroyed

  ~RecordingSocket() override {
    if (gone) *gone = true;
  }

 protected:
  void OnConnect(int code) override {
    connects.push_back(code);
    if (delete_self_on_connect) delete this;
  }
  void OnSend(int) override { ++sends; }
  void OnReceive(int) override {
    ++receives;
    if (read_size == 0) return;
    char buf[1024];
    int n = Receive(buf, read_size);
    if (n > 0) received.append(buf, static_cast<size_t>(n));
  }
  void OnClose(int code) override {
    closes.push_back(code);
    if (delete_self_on_close) delete this;
  }
};

class SocketTest : public ::testing::Test {
 protected:
  // Creates the socket and connects it to `server`; the connection is accepted.
  void Connect(RecordingSocket& s) {
    ASSERT_TRUE(s.Create());
    EXPECT_FALSE(s.Connect("127.0.0.1", static_cast<UINT>(server.port())));
    EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(loop.RunUntil([&] { return !s.connects.empty(); }, milliseconds(2000)));
    ASSERT_EQ(s.connects, std::vector<int>{0});
    ASSERT_TRUE(server.Accept());
  }

  PollLoop loop;
  LoopbackServer server;
};

TEST_F(SocketTest, ConnectReportsSuccessThenOneWriteNotification) {
  RecordingSocket s;
  Connect(s);
  loop.RunUntil([&] { return s.sends > 0; }, milliseconds(1000));
  EXPECT_EQ(s.sends, 1);
  DWORD addr = 0;
  ASSERT_TRUE(s.GetConnectAddress(&addr));
  EXPECT_EQ(addr, 0x0100007Fu);  // 127.0.0.1 in memory order
}

// Blocks larger than one read arrive over several notifications, whole and in order.
struct ReceiveCase {
  const char* name;
  size_t block_size;
  int read_size;
  int min_notifications;
};

class SocketReceiveTest : public SocketTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(SocketReceiveTest, DeliversEveryByteInOrder) {
  const ReceiveCase& c = GetParam();
  RecordingSocket s;
  s.read_size = c.read_size;
  Connect(s);
  std::string block;
  for (size_t i = 0; i < c.block_size; ++i) block += static_cast<char>(i * 7 + 1);
  ASSERT_TRUE(server.Write(block));
  ASSERT_TRUE(loop.RunUntil([&] { return s.received.size() >= block.size(); }, milliseconds(2000)));
  EXPECT_EQ(s.received, block);
  EXPECT_GE(s.receives, c.min_notifications);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SocketReceiveTest,
                         ::testing::Values(ReceiveCase{"one_byte", 1, 255, 1},
                                           ReceiveCase{"exactly_255", 255, 255, 1},
                                           ReceiveCase{"600_in_255_reads", 600, 255, 3},
                                           ReceiveCase{"4000_in_1_byte_reads", 4000, 1, 4000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketTest, OwnerThatDoesNotReadIsNotNotifiedAgain) {
  RecordingSocket s;
  s.read_size = 0;
  Connect(s);
  ASSERT_TRUE(server.Write("abc"));
  ASSERT_TRUE(loop.RunUntil([&] { return s.receives > 0; }, milliseconds(1000)));
  loop.RunFor(milliseconds(100));
  EXPECT_EQ(s.receives, 1) << "a level-triggered loop would spin here";
  // Reading again re-arms the notification for what is left.
  char buf[1];
  EXPECT_EQ(s.Receive(buf, 1), 1);
  s.read_size = 255;
  ASSERT_TRUE(loop.RunUntil([&] { return s.received == "bc"; }, milliseconds(1000)));
}

TEST_F(SocketTest, PeerCloseIsReportedOnceAfterTheLastBytes) {
  RecordingSocket s;
  Connect(s);
  ASSERT_TRUE(server.Write("last words"));
  server.CloseConnection();
  ASSERT_TRUE(loop.RunUntil([&] { return !s.closes.empty(); }, milliseconds(2000)));
  loop.RunFor(milliseconds(50));
  EXPECT_EQ(s.received, "last words");
  EXPECT_EQ(s.closes, std::vector<int>{0});
}

TEST_F(SocketTest, RefusedConnectionReportsItsWinSockCode) {
  server.StopListening();
  RecordingSocket s;
  ASSERT_TRUE(s.Create());
  EXPECT_FALSE(s.Connect("127.0.0.1", static_cast<UINT>(server.port())));
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAEWOULDBLOCK);
  ASSERT_TRUE(loop.RunUntil([&] { return !s.connects.empty(); }, milliseconds(2000)));
  ASSERT_EQ(s.connects, std::vector<int>{WSAECONNREFUSED});
  EXPECT_STREQ(LoadStringResource(static_cast<unsigned>(s.connects[0])), "Connection refused");
  loop.RunFor(milliseconds(50));
  EXPECT_TRUE(s.closes.empty()) << "a failed connect is not also a close";
}

TEST_F(SocketTest, HandlersMayDeleteTheirSocket) {
  // Sanitizer builds catch any use of the object after its handler deleted it.
  bool refused_gone = false;
  auto* refused = new RecordingSocket;
  refused->delete_self_on_connect = true;
  refused->gone = &refused_gone;
  server.StopListening();
  ASSERT_TRUE(refused->Create());
  refused->Connect("127.0.0.1", static_cast<UINT>(server.port()));
  EXPECT_TRUE(loop.RunUntil([&] { return refused_gone; }, milliseconds(5000)))
      << "the connect handler never ran";

  bool closing_gone = false;
  LoopbackServer other;
  auto* closing = new RecordingSocket;
  closing->delete_self_on_close = true;
  closing->gone = &closing_gone;
  ASSERT_TRUE(closing->Create());
  closing->Connect("127.0.0.1", static_cast<UINT>(other.port()));
  ASSERT_TRUE(other.Accept());
  other.CloseConnection();
  EXPECT_TRUE(loop.RunUntil([&] { return closing_gone; }, milliseconds(5000)))
      << "the close handler never ran";
  // Whatever the loop still holds for them must not reach the deleted sockets.
  loop.RunFor(milliseconds(20));
}

TEST_F(SocketTest, NameIsLookedUpAndItsAddressKept) {
  RecordingSocket s;
  ASSERT_TRUE(s.Create());
  s.Connect("localhost", static_cast<UINT>(server.port()));
  DWORD addr = 0;
  ASSERT_TRUE(s.GetConnectAddress(&addr));
  EXPECT_EQ(addr & 0xFF, 127u) << "localhost is a loopback address";
  ASSERT_TRUE(loop.RunUntil([&] { return !s.connects.empty(); }, milliseconds(2000)));
}

TEST_F(SocketTest, SendThatWouldBlockIsFollowedByOneWriteNotification) {
  RecordingSocket s;
  Connect(s);
  loop.RunUntil([&] { return s.sends > 0; }, milliseconds(1000));
  std::string chunk(65536, 'x');
  int refused = 0;
  for (int i = 0; i < 1000 && refused == 0; ++i) {
    if (s.Send(chunk.data(), static_cast<int>(chunk.size())) == SOCKET_ERROR)
      refused = CAsyncSocket::GetLastError();
  }
  ASSERT_EQ(refused, WSAEWOULDBLOCK);
  int before = s.sends;
  server.Read(1 << 24, milliseconds(300));  // drains what the client queued
  ASSERT_TRUE(loop.RunUntil([&] { return s.sends > before; }, milliseconds(2000)));
}

TEST_F(SocketTest, CallsOnAClosedSocketFailWithNotASocket) {
  RecordingSocket s;
  char buf[4];
  EXPECT_EQ(s.Receive(buf, 4), SOCKET_ERROR);
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAENOTSOCK);
  EXPECT_FALSE(s.Connect("127.0.0.1", 1));
  EXPECT_EQ(CAsyncSocket::GetLastError(), WSAENOTSOCK);
}

TEST_F(SocketTest, AddressesThatCannotBeReachedFailAtOnce) {
  struct {
    const char* host;
    UINT port;
    int error;
  } const cases[] = {
      {"", 80, WSAEINVAL},              // no address at all
      {"127.0.0.1", 70000, WSAEINVAL},  // not a 16-bit port: never another port
      {"127.0.0.1", 0x10000 + 80, WSAEINVAL},
  };
  for (const auto& c : cases) {
    RecordingSocket s;
    ASSERT_TRUE(s.Create());
    EXPECT_FALSE(s.Connect(c.host, c.port));
    EXPECT_EQ(CAsyncSocket::GetLastError(), c.error) << c.host << ":" << c.port;
    DWORD addr;
    EXPECT_FALSE(s.GetConnectAddress(&addr)) << "no connection went anywhere";
  }
}

TEST(SocketWithoutLoopTest, CreateFailsPlainlyWhenNothingCouldReport) {
  CAsyncSocket s;
  EXPECT_FALSE(s.Create());
  EXPECT_EQ(CAsyncSocket::GetLastError(), 10091);
  EXPECT_STREQ(LoadStringResource(10091), "Network subsystem is unavailable");
}

// Every errno a connection can meet maps to a code the string table explains.
struct ErrnoCase {
  int err;
  int wsa;
};

class WinSockErrorTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(WinSockErrorTest, MapsToATableEntry) {
  EXPECT_EQ(WinSockErrorFromErrno(GetParam().err), GetParam().wsa);
  EXPECT_STRNE(LoadStringResource(static_cast<unsigned>(GetParam().wsa)), "");
}

INSTANTIATE_TEST_SUITE_P(
    ConnectionErrors, WinSockErrorTest,
    ::testing::Values(ErrnoCase{ECONNREFUSED, 10061}, ErrnoCase{ETIMEDOUT, 10060},
                      ErrnoCase{ENETUNREACH, 10051}, ErrnoCase{EHOSTUNREACH, 10065},
                      ErrnoCase{EHOSTDOWN, 10064}, ErrnoCase{ECONNRESET, 10054},
                      ErrnoCase{ECONNABORTED, 10053}, ErrnoCase{EAGAIN, 10035},
                      ErrnoCase{EINPROGRESS, 10036}, ErrnoCase{EADDRINUSE, 10048},
                      ErrnoCase{EADDRNOTAVAIL, 10049}, ErrnoCase{ENOTCONN, 10057},
                      ErrnoCase{EPIPE, 10058}, ErrnoCase{EACCES, 10013}, ErrnoCase{EMFILE, 10024},
                      ErrnoCase{ENOBUFS, 10055}),
    [](const auto& info) { return "wsa" + std::to_string(info.param.wsa); });

TEST(WinSockErrorLookupTest, NameLookupFailuresUseTheHostCodes) {
  EXPECT_STREQ(LoadStringResource(static_cast<unsigned>(WinSockErrorFromLookup(-2, 0))),
               "Host not found");  // EAI_NONAME
  EXPECT_EQ(WinSockErrorFromLookup(0, 0), 0);
}

}  // namespace
