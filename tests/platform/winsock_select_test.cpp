// Sockets whose events reach a window as messages: which events come, when
// they come again, and that no call touches a descriptor the layer did not make.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/net/winsock.h"
#include "platform/window/wnd.h"
#include "support/loopback_server.h"
#include "support/poll_loop.h"
#include "support/tcp_client.h"

namespace {

using tarvex::test::PollLoop;
using tarvex::test::TcpClient;

constexpr UINT kMsg = WM_USER + 90;

// One socket notification as the window saw it. The socket comes from wParam, and the event and
// error codes are unpacked from lParam. The defaulted == lets whole vectors of events be compared
// in one EXPECT_EQ.
struct Event {
  SOCKET socket;
  WORD event;
  WORD error;
  bool operator==(const Event&) const = default;
};

class EventWindow : public CWnd {
 public:
  std::vector<Event> events;
  // Only kMsg is recorded. Every other message is ignored and answered with 0, so the vector holds
  // socket events alone.
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == kMsg)
      events.push_back({static_cast<SOCKET>(wp), WSAGETSELECTEVENT(lp), WSAGETSELECTERROR(lp)});
    return 0;
  }
};

TEST(WinSockSelect, EventsOfAListenerAndAnAcceptedClient) {
  PollLoop loop;
  EventWindow wnd;
  SOCKET listener = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(listener, INVALID_SOCKET);
  // The mask is set before bind and listen, so any event the listener raises from then on is
  // posted to wnd as kMsg.
  ASSERT_EQ(WSAAsyncSelect(listener, &wnd, kMsg, FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE), 0);
  int port = 0;
  // Up to 20 candidates are tried, because a port reported unused can be taken before bind. If
  // every bind fails, port stays 0 and the next assert stops the test.
  for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
    int candidate = tarvex::test::UnusedLoopbackPort();
    if (ws::bind(listener, 0x7F000001, static_cast<USHORT>(candidate)) == 0) port = candidate;
  }
  ASSERT_NE(port, 0);
  ASSERT_EQ(ws::listen(listener, SOMAXCONN), 0);
  // Nothing is reported of a socket with nothing to report.
  loop.RunFor(std::chrono::milliseconds(30));
  EXPECT_TRUE(wnd.events.empty());

  auto client = std::make_unique<TcpClient>(port);
  // The client's connect must yield exactly one FD_ACCEPT on the listener, with error 0, within 5
  // s.
  ASSERT_TRUE(loop.RunUntil([&] { return !wnd.events.empty(); }, std::chrono::seconds(5)));
  EXPECT_EQ(wnd.events, (std::vector<Event>{{listener, FD_ACCEPT, 0}}));
  SOCKADDR_IN peer{};
  int size = sizeof peer;
  SOCKET s = ws::accept(listener, &peer, &size);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_STREQ(ws::inet_ntoa(peer.sin_addr), "127.0.0.1");
  // The accepted socket gets its own registration without FD_ACCEPT, reporting to the same window
  // and message.
  ASSERT_EQ(WSAAsyncSelect(s, &wnd, kMsg, FD_READ | FD_WRITE | FD_CLOSE), 0);

  // A fresh connection can be written to: said once.
  wnd.events.clear();
  client->Send("abc");
  // After the two expected events, the loop runs 30 ms longer. Any repeat of FD_READ or FD_WRITE
  // in that time would make a third entry and fail the size check.
  ASSERT_TRUE(loop.RunUntil([&] { return wnd.events.size() >= 2; }, std::chrono::seconds(5)));
  loop.RunFor(std::chrono::milliseconds(30));
  // The read event comes once until recv is called; the two in either order.
  ASSERT_EQ(wnd.events.size(), 2u);
  // OR-ing the two codes accepts either arrival order, {FD_READ, FD_WRITE} or {FD_WRITE, FD_READ}.
  EXPECT_EQ(wnd.events[0].event | wnd.events[1].event, FD_READ | FD_WRITE);
  char buf[8];
  // Only 2 of the 3 bytes are read. The byte left behind is what makes the layer report FD_READ
  // again, which the wait for a third event checks.
  EXPECT_EQ(ws::recv(s, buf, 2, 0), 2);
  ASSERT_TRUE(loop.RunUntil([&] { return wnd.events.size() == 3; }, std::chrono::seconds(5)));
  EXPECT_EQ(wnd.events.back(), (Event{s, FD_READ, 0}));
  // Asking for 8 returns just the 1 byte still queued.
  EXPECT_EQ(ws::recv(s, buf, 8, 0), 1);

  wnd.events.clear();
  // Destroying the client closes the connection from the far end. The accepted socket then reports
  // a single FD_CLOSE with error 0.
  client.reset();
  ASSERT_TRUE(loop.RunUntil([&] { return !wnd.events.empty(); }, std::chrono::seconds(5)));
  EXPECT_EQ(wnd.events, (std::vector<Event>{{s, FD_CLOSE, 0}}));
  EXPECT_EQ(ws::closesocket(s), 0);
  EXPECT_EQ(ws::closesocket(listener), 0);
}

TEST(WinSockSelect, DescriptorsTheLayerDidNotMakeAreLeftAlone) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  char byte = 'x';
  // A pipe descriptor was not made by ws::socket. send must refuse it with WSAENOTSOCK instead of
  // writing into the pipe.
  EXPECT_EQ(ws::send(pipe_fds[1], &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(ws::recv(pipe_fds[0], &byte, 1, 0), SOCKET_ERROR);
  // closesocket must refuse too. Had it closed the read end, the fcntl check below would fail.
  EXPECT_EQ(ws::closesocket(pipe_fds[0]), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  // Registering the pipe, here with a null window and an empty mask, is refused as well.
  EXPECT_EQ(WSAAsyncSelect(pipe_fds[0], nullptr, kMsg, 0), SOCKET_ERROR);
  // Still open and usable.
  EXPECT_NE(::fcntl(pipe_fds[0], F_GETFD), -1);
  // A byte written and read through the raw pipe shows both ends still work after the refused
  // calls.
  EXPECT_EQ(::write(pipe_fds[1], "y", 1), 1);
  EXPECT_EQ(::read(pipe_fds[0], &byte, 1), 1);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

}  // namespace
