// Sockets on the Qt event loop, as the program runs them: connect, receive in
// reads of 255 bytes, the indicator closing, a refused connection, and a
// handler that deletes its socket while Qt is delivering to it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/tcp_qt_loop.h"
#include "platform/net/asyncsocket.h"
#include "platform/qt/socket_notifier_qt.h"
#include "support/loopback_server.h"

namespace {

using std::chrono::milliseconds;
using tarvex::test::LoopbackServer;

class QtSocket : public CAsyncSocket {
 public:
  std::vector<int> connects, closes;
  std::string received;
  bool delete_on_close = false;

 protected:
  void OnConnect(int code) override { connects.push_back(code); }
  void OnReceive(int) override {
    char buf[255];
    int n = Receive(buf, sizeof buf);
    if (n > 0) received.append(buf, static_cast<size_t>(n));
  }
  void OnClose(int code) override {
    closes.push_back(code);
    if (delete_on_close) delete this;
  }
};

class QtSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallQtSocketNotifierHost(); }
  void TearDown() override { RemoveQtSocketNotifierHost(); }

  static bool RunUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
    return tarvex::test::RunQtUntil(done, timeout_ms);
  }

  LoopbackServer server;
};

TEST_F(QtSocketTest, ConnectsReceivesEveryByteAndSeesTheClose) {
  QtSocket s;
  ASSERT_TRUE(s.Create());
  s.Connect("127.0.0.1", static_cast<UINT>(server.port()));
  ASSERT_TRUE(RunUntil([&] { return !s.connects.empty(); }));
  EXPECT_EQ(s.connects, std::vector<int>{0});
  ASSERT_TRUE(server.Accept());
  std::string block(600, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('A' + i % 26);
  ASSERT_TRUE(server.Write(block));
  server.CloseConnection();
  ASSERT_TRUE(RunUntil([&] { return !s.closes.empty(); }));
  EXPECT_EQ(s.received, block);
  EXPECT_EQ(s.closes, std::vector<int>{0});
}

TEST_F(QtSocketTest, RefusedConnectionReportsConnectionRefused) {
  server.StopListening();
  QtSocket s;
  ASSERT_TRUE(s.Create());
  s.Connect("127.0.0.1", static_cast<UINT>(server.port()));
  ASSERT_TRUE(RunUntil([&] { return !s.connects.empty(); }));
  EXPECT_EQ(s.connects, std::vector<int>{WSAECONNREFUSED});
}

TEST_F(QtSocketTest, HandlerMayDeleteItsSocketAndANewOneReusesTheDescriptor) {
  auto* s = new QtSocket;
  s->delete_on_close = true;
  ASSERT_TRUE(s->Create());
  s->Connect("127.0.0.1", static_cast<UINT>(server.port()));
  ASSERT_TRUE(server.Accept());
  server.CloseConnection();
  RunUntil([] { return false; }, 100);
  // The freed descriptor number comes back for the next socket; it must get
  // its own notifications, not the deleted one's.
  QtSocket next;
  ASSERT_TRUE(next.Create());
  next.Connect("127.0.0.1", static_cast<UINT>(server.port()));
  ASSERT_TRUE(RunUntil([&] { return !next.connects.empty(); }));
  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(server.Write("after"));
  ASSERT_TRUE(RunUntil([&] { return next.received == "after"; }));
}

}  // namespace
