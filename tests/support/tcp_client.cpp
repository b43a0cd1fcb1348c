#include "support/tcp_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "support/close_with_reset.h"

namespace tarvex::test {

std::string LoopbackHost(int n) {
  // The third byte is n / 250: past 255 it is no address at all. Thrown, not
  // asserted, so the test fails in a release build too.
  if (n < 0 || n >= kLoopbackHosts) {
    throw std::invalid_argument("no loopback host " + std::to_string(n) + " (0 to " +
                                std::to_string(kLoopbackHosts - 1) + ")");
  }
  return "127.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

TcpClient::TcpClient(int port, int receive_buffer, const std::string& from) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // Set before connecting, so the window the server sees is small from the start.
  if (receive_buffer > 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  if (!from.empty()) {
    // The port is still chosen by the connect, among those the system keeps
    // for outgoing connections: a port bound here could be the one a test's
    // server is about to listen on.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      return;
    }
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

TcpClient::~TcpClient() {
  if (fd_ >= 0) ::close(fd_);
}

void TcpClient::Send(const std::string& bytes) {
  out_ += bytes;
  Pump();
}

void TcpClient::Pump() {
  if (fd_ < 0) return;
  while (!out_.empty()) {
    ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) break;
    out_.erase(0, static_cast<size_t>(n));
  }
  if (!reading_ || closed_) return;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      received_.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed_ = true;
    break;
  }
}

void TcpClient::Reset() {
  if (fd_ < 0) return;
  CloseWithReset(fd_);
  fd_ = -1;
}

std::string TcpClient::Take() {
  Pump();
  std::string all;
  all.swap(received_);
  return all;
}

std::size_t ClosedCount(const std::vector<std::unique_ptr<TcpClient>>& clients, std::size_t from) {
  std::size_t n = 0;
  for (std::size_t i = from; i < clients.size(); ++i) n += clients[i]->closed() ? 1 : 0;
  return n;
}

}  // namespace tarvex::test
