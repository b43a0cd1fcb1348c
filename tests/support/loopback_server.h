// The network indicator's side of a test: a listener on 127.0.0.1 that
// accepts one connection at a time and writes, reads or closes it.
#pragma once

#include <chrono>
#include <string>

namespace tarvex::test {

class LoopbackServer {
 public:
  LoopbackServer();  // listens on an ephemeral port of 127.0.0.1
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // Takes a waiting connection; false when none came within `timeout`.
  bool Accept(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  bool connected() const { return conn_ >= 0; }
  bool Write(const std::string& bytes);
  // What arrived within `timeout`, until at least `min_bytes` came.
  std::string Read(size_t min_bytes, std::chrono::milliseconds timeout);
  // True when the client has closed its side (a read sees the end) within `timeout`.
  bool PeerClosed(std::chrono::milliseconds timeout);
  void CloseConnection();
  // Stops listening: a later connect is refused.
  void StopListening();

 private:
  int listen_ = -1;
  int conn_ = -1;
  int port_ = 0;
};

// A port of at least `lowest` where nothing is bound on any address, outside
// the ephemeral ports that connections take for themselves. A port the system
// hands out for 127.0.0.1 may still be held on another loopback address by a
// connection or its TIME_WAIT (the floods leave thousands), and then a
// server's bind on every address fails; one in the ephemeral range may be
// taken by any connection between this call and the test's bind.
int UnusedLoopbackPort(int lowest = 10000);

}  // namespace tarvex::test
