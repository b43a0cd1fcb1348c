#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <stdexcept>

namespace tarvex::test {

namespace {

int BoundLoopbackSocket(int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("bind on 127.0.0.1 failed");
  }
  *port = ntohs(a.sin_port);
  return fd;
}

bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

LoopbackServer::LoopbackServer() {
  listen_ = BoundLoopbackSocket(&port_);
  if (::listen(listen_, 4) != 0) throw std::runtime_error("listen failed");
}

LoopbackServer::~LoopbackServer() {
  CloseConnection();
  StopListening();
}

bool LoopbackServer::Accept(std::chrono::milliseconds timeout) {
  if (listen_ < 0 || !WaitReadable(listen_, timeout)) return false;
  CloseConnection();
  conn_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  return conn_ >= 0;
}

bool LoopbackServer::Write(const std::string& bytes) {
  size_t done = 0;
  while (conn_ >= 0 && done < bytes.size()) {
    ssize_t n = ::send(conn_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return done == bytes.size();
}

std::string LoopbackServer::Read(size_t min_bytes, std::chrono::milliseconds timeout) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (conn_ >= 0 && got.size() < min_bytes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitReadable(conn_, left)) break;
    char buf[1024];
    ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

bool LoopbackServer::PeerClosed(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (conn_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitReadable(conn_, left)) return false;
    char buf[256];
    ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
    if (n <= 0) return true;
  }
  return false;
}

void LoopbackServer::CloseConnection() {
  if (conn_ >= 0) ::close(conn_);
  conn_ = -1;
}

void LoopbackServer::StopListening() {
  if (listen_ >= 0) ::close(listen_);
  listen_ = -1;
}

int UnusedLoopbackPort(int lowest) {
  int ephemeral_low = 32768;
  int ephemeral_high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeral_low >> ephemeral_high;
  // The ports at or above `lowest` below the ephemeral range, then those above it.
  const int below = std::max(0, ephemeral_low - lowest);
  const int above = std::max(0, 65535 - std::max(ephemeral_high, lowest - 1));
  if (below + above == 0) throw std::runtime_error("no port outside the ephemeral range");
  std::random_device seed;
  std::uniform_int_distribution<int> pick(0, below + above - 1);
  for (int tries = 0; tries < 1000; ++tries) {
    const int n = pick(seed);
    const int port =
        n < below ? lowest + n : std::max(ephemeral_high, lowest - 1) + 1 + (n - below);
    // Bound on every address without reuse: anything on the port, a
    // connection in TIME_WAIT too, makes it fail.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (free) return port;
  }
  throw std::runtime_error("no unused port outside the ephemeral range");
}

}  // namespace tarvex::test
