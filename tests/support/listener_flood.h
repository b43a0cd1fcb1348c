// Connections to the program's two listeners that are opened and then only
// held, never read or written: a flood as a careless or hostile peer makes it.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/close_with_reset.h"

namespace tarvex::test {

class Flood {
 public:
  Flood() = default;
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;
  ~Flood() { Close(); }

  void Network(int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Open(AF_INET, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  void Dde(const std::string& path) {
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::strncpy(to.sun_path, path.c_str(), sizeof to.sun_path - 1);
    Open(AF_UNIX, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  void Close() {
    // Reset, not closed: hundreds of closed connections would keep their
    // ports (the kernel's ephemeral ones) in TIME_WAIT, where a later test's
    // unused port could be one of them.
    for (int fd : fds_) CloseWithReset(fd);
    fds_.clear();
  }

 private:
  // Non-blocking, so a full queue never stops the flood: a TCP connection the
  // server's full queue holds back stays pending here, a Unix-socket one past
  // the listener's backlog fails at once with EAGAIN and holds nothing.
  void Open(int family, const sockaddr* to, socklen_t size) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    fds_.push_back(fd);
    ::connect(fd, to, size);
  }
  std::vector<int> fds_;
};

}  // namespace tarvex::test
