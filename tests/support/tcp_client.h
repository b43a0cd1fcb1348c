// A client of a test's TCP server on 127.0.0.1 that never blocks: what it is
// told to send and what arrives move only when Pump is called, so a test can
// drive the server's event loop on the same thread in between.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tarvex::test {

// How many hosts LoopbackHost tells apart.
inline constexpr int kLoopbackHosts = 64000;

// A loopback address of its own for each `n` from 0 below kLoopbackHosts
// ("127.1.x.y", x = n / 250 at most 255), for clients that must come from
// different hosts; throws std::invalid_argument for any other `n`.
std::string LoopbackHost(int n);

class TcpClient {
 public:
  // Connects at once (the kernel completes a loopback connect before the
  // server accepts it); connected() says whether that worked.
  // With `from`, the client's end is bound to that address first: every
  // address of 127.0.0.0/8 is this machine, so one test can be many hosts.
  explicit TcpClient(int port, int receive_buffer = 0, const std::string& from = {});
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Queued; goes out as the server takes it.
  void Send(const std::string& bytes);
  // Writes what the socket takes and reads what arrived (unless reading is off).
  void Pump();
  // Pumps and returns everything received so far, then forgets it.
  std::string Take();
  const std::string& received() const { return received_; }
  // True once the server closed the connection (seen by Pump).
  bool closed() const { return closed_; }
  bool all_sent() const { return out_.empty(); }
  // A client that stops reading lets the server's sends pile up.
  void set_reading(bool on) { reading_ = on; }
  // Ends the connection with a reset, as a peer that crashed does: what the
  // server sends to it afterwards fails.
  void Reset();

 private:
  int fd_ = -1;
  std::string out_;
  std::string received_;
  bool closed_ = false;
  bool reading_ = true;
};

// How many of `clients`, from the `from`th on, the server has closed (as
// their last Pump saw).
std::size_t ClosedCount(const std::vector<std::unique_ptr<TcpClient>>& clients,
                        std::size_t from = 0);

}  // namespace tarvex::test
