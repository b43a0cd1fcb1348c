/*
 * Maps a service name to a socket in this user's private folder, so that one process can serve it
 * and others can reach it. Listen claims the name with an exclusive flock on a lock file beside
 * the socket before it binds, and StopListening unlinks the socket before it lets the lock go.
 * Connect tells a missing server from a full queue, and each side checks that its peer runs as
 * this user.
 */
#include "dde_endpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../core/private_folder.h"
#include "../core/system_error.h"

namespace dde_endpoint {

namespace {

std::string Explain(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + ErrnoText(errno).str();
}

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  // The path and its terminating NUL must fit; the memset leaves the rest of sun_path zero.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::string Folder(std::string* error) {
  return PrivateRuntimeFolder("tarvex-dde", error);
}

std::string ServiceNameFault(const std::string& service) {
  if (service.empty() || service == "." || service == ".." ||
      service.find('/') != std::string::npos)
    return "the service name \"" + service + "\" cannot name a socket";
  return {};
}

std::string SocketPath(const std::string& service, std::string* error) {
  const std::string folder = Folder(error);
  if (folder.empty()) return {};
  if (std::string fault = ServiceNameFault(service); !fault.empty()) {
    *error = fault;
    return {};
  }
  std::string path = folder;
  // Only ASCII capitals are lowered, so "Orders" and "ORDERS" both give the file orders.sock in
  // the folder.
  for (char c : service) path += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  path += ".sock";
  if (!SocketPathFits(path, error)) return {};
  return path;
}

int Listen(const std::string& path, int* lock, std::string* error) {
  const std::string lock_path = path + ".lock";
  *lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (*lock < 0) {
    *error = Explain("cannot open", lock_path);
    return -1;
  }
  // The lock, not the socket file, says who serves: the kernel drops it with a
  // killed program, whose socket file may stay behind.
  if (::flock(*lock, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK ? "another program serves it already"
                                  : Explain("cannot lock", lock_path);
    ::close(*lock);
    *lock = -1;
    return -1;
  }
  // From here on the lock is held, so the unlink below can only remove a socket left by a killed
  // server, never a live one's.
  sockaddr_un addr;
  MakeAddress(path, addr);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = Explain("cannot create a socket for", path);
  } else {
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
      *error = Explain("cannot listen on", path);
      ::close(fd);
      ::unlink(path.c_str());
      fd = -1;
    }
  }
  // On any failure the lock is let go, so another process may claim the name.
  if (fd < 0) {
    ::close(*lock);
    *lock = -1;
  }
  return fd;
}

void StopListening(const std::string& path, int listener, int lock) {
  // Removed while the lock is still held, so a new server never loses its socket to us.
  ::unlink(path.c_str());
  if (listener >= 0) ::close(listener);
  if (lock >= 0) ::close(lock);
}

int Connect(const std::string& service, int wait_ms, ConnectFault* fault, std::string* error) {
  *fault = ConnectFault::Other;
  const std::string path = SocketPath(service, error);
  sockaddr_un addr;
  if (path.empty() || !MakeAddress(path, addr)) return -1;
  // With wait_ms 0 the connect is non-blocking and fails at once with EAGAIN on a full queue;
  // otherwise it blocks, bounded by the send time-out set below.
  const int blocking = wait_ms > 0 ? 0 : SOCK_NONBLOCK;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | blocking, 0);
  if (fd < 0) {
    *error = Explain("cannot create a socket for", path);
    return -1;
  }
  // A server that stopped accepting has a full queue, and the kernel's wait
  // for room in it has no end of its own.
  if (wait_ms > 0) {
    // Milliseconds split into seconds and microseconds: 1500 gives {1, 500000}.
    timeval limit{wait_ms / 1000, (wait_ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno == ENOENT || errno == ECONNREFUSED) *fault = ConnectFault::NoServer;
    // EAGAIN is how a full queue is reported, both for a non-blocking socket and when SO_SNDTIMEO
    // runs out.
    if (errno == EAGAIN) *fault = ConnectFault::NoRoom;
    *error = Explain("cannot connect to", path);
    ::close(fd);
    return -1;
  }
  if (!PeerIsSameUser(fd)) {
    *error = path + " is served by another user";
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // The descriptor, set non-blocking above, is returned so even when wait_ms made the connect
  // block.
  return fd;
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // Compares the peer's credentials, taken when it connected, with this process's real user id.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

}  // namespace dde_endpoint
