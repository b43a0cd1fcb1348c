// Ends a connection as a peer that crashed does.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

namespace tarvex::test {

// Closes the socket `fd` with a reset, not the usual close: the peer sees the
// connection fail, and the local port goes back at once instead of waiting in
// TIME_WAIT.
inline void CloseWithReset(int fd) {
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
}

}  // namespace tarvex::test
