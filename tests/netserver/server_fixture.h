// A running network output server on a loopback port, driven by a test event
// loop on the test's thread, and the window that gets its notifications.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "netserver/netserver.h"
#include "platform/window/wnd.h"
#include "support/loopback_server.h"
#include "support/poll_loop.h"
#include "support/served_clients.h"
#include "support/tcp_client.h"

namespace tarvex::test {

constexpr UINT kSocketMsg = WM_USER + 70;
constexpr UINT kNotifyMsg = WM_USER + 71;

// Passes the socket messages to the server and records the notifications.
class ServerWindow : public CWnd {
 public:
  std::vector<std::string> logs;
  std::vector<std::string> opened, not_found;
  std::vector<std::vector<DWORD>> closed;  // ms connected, bytes in, bytes out
  // Called with each log text as it comes, inside the server's call.
  std::function<void(const std::string&)> on_log;

  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == kSocketMsg) {
      OnServerSocketEvent(this, static_cast<SOCKET>(wp), lp);
      return 0;
    }
    if (msg != kNotifyMsg) return CWnd::WindowProc(msg, wp, lp);
    switch (wp) {
      case NOTIFY_LOG:
        logs.emplace_back(reinterpret_cast<const char*>(lp));
        if (on_log) on_log(logs.back());
        break;
      case NOTIFY_FILE_OPENED:
        opened.emplace_back(reinterpret_cast<const char*>(lp));
        break;
      case NOTIFY_FILE_NOT_FOUND:
        not_found.emplace_back(reinterpret_cast<const char*>(lp));
        break;
      case NOTIFY_CLIENT_CLOSED: {
        auto* f = reinterpret_cast<const DWORD*>(lp);
        closed.push_back({f[0], f[1], f[2]});
        break;
      }
      default:
        break;
    }
    return 0;
  }

  bool Logged(const std::string& text) const {
    for (const auto& l : logs)
      if (l == text) return true;
    return false;
  }
};

class ServerTest : public testing::Test {
 protected:
  // The loop's timers run `timer_scale` times faster (the server's minute too).
  explicit ServerTest(unsigned timer_scale = 1) : loop_(timer_scale) {}
  void SetUp() override { window_.SetHost(&loop_); }
  void TearDown() override { StopHttpServer(); }

  // Starts the server on a free loopback port; the web root, the clients it
  // serves at once and their keep-alive may be given.
  void Start(const char* web_root = nullptr, int max_clients = kMaxClients,
             KeepAlive keep_alive = {}) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      port_ = UnusedLoopbackPort();
      ServerConfig config{&window_, kSocketMsg,  kNotifyMsg, static_cast<USHORT>(port_),
                          web_root, max_clients, keep_alive};
      if (StartHttpServer(&config)) return;
    }
    FAIL() << "no port to listen on";
  }

  // Runs the loop (pumping the clients) until `done` holds; false after 10 s.
  template <class Pred>
  bool RunUntil(Pred done, std::vector<TcpClient*> clients = {}) {
    return loop_.RunUntil(
        [&] {
          for (TcpClient* c : clients) c->Pump();
          return done();
        },
        std::chrono::seconds(10));
  }

  // A client that the server has accepted, from 127.0.0.1 or from the
  // loopback address `from`.
  std::unique_ptr<TcpClient> Connect(int receive_buffer = 0, const std::string& from = {}) {
    auto client = std::make_unique<TcpClient>(port_, receive_buffer, from);
    EXPECT_TRUE(client->connected());
    size_t before = Clients();
    EXPECT_TRUE(RunUntil([&] { return Clients() > before; }));
    return client;
  }

  static size_t Clients() { return tarvex::test::ServedClients(); }

  // Receives until `client` got at least `size` bytes, and returns all it got.
  std::string Receive(TcpClient& client, size_t size) {
    RunUntil([&] { return client.received().size() >= size; }, {&client});
    return client.Take();
  }

  PollLoop loop_;
  ServerWindow window_;
  int port_ = 0;
};

}  // namespace tarvex::test
