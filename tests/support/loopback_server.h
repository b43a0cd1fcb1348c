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

// A port on 127.0.0.1 where nobody listens (bound once, then released).
int UnusedLoopbackPort();
// A port where nothing is bound on any address, below the ephemeral ports
// that connections take for themselves: while floods on the machine keep
// thousands of those in TIME_WAIT, one from UnusedLoopbackPort may be taken
// by then by any connection.
int UnusedPortBelowEphemeral();

}  // namespace tarvex::test
