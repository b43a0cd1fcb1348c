// clang-format off
// The system's socket headers come first: they define SOCK_STREAM themselves.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "asyncsocket.h"
// clang-format on

namespace {

// Looks `host` up as a dotted IPv4 address or a name. Returns 0 or a WinSock code.
int LookUpIPv4(const char* host, in_addr* out) {
  if (!host || !*host) return WSAEINVAL;
  if (::inet_pton(AF_INET, host, out) == 1) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host, nullptr, &hints, &found);
  if (rc != 0) return WinSockErrorFromLookup(rc, errno);
  *out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return 0;
}

}  // namespace

CAsyncSocket::~CAsyncSocket() {
  for (DispatchFrame* f = frames_; f; f = f->outer) f->destroyed = true;
  if (m_hSocket != INVALID_SOCKET) {
    if (host_) host_->Unwatch(m_hSocket);
    ::close(m_hSocket);
  }
}

BOOL CAsyncSocket::Create(UINT socket_port, int socket_type, long events,
                          const char* socket_address) {
  if (m_hSocket != INVALID_SOCKET) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  host_ = GetSocketNotifierHost();
  if (!host_) {
    // Nothing would ever report on the socket: say so instead of waiting forever.
    WSASetLastError(10091);
    return FALSE;
  }
  int fd = ::socket(AF_INET, socket_type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    WSASetLastError(WinSockErrorFromErrno(errno));
    return FALSE;
  }
  m_hSocket = fd;
  if ((socket_port != 0 || (socket_address && *socket_address)) &&
      !Bind(socket_port, socket_address)) {
    int rc = WSAGetLastError();
    ::close(fd);
    m_hSocket = INVALID_SOCKET;
    WSASetLastError(rc);
    return FALSE;
  }
  events_ = events;
  connecting_ = connected_ = listening_ = closed_ = false;
  want_read_ = want_write_ = false;
  host_->Watch(fd, false, false, this);
  return TRUE;
}

BOOL CAsyncSocket::Bind(UINT socket_port, const char* socket_address) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  if (socket_port > 0xFFFF) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(socket_port));
  int rc = socket_address && *socket_address ? LookUpIPv4(socket_address, &local.sin_addr) : 0;
  // A port whose last connections still wait out TIME_WAIT (a program started
  // again right after it ended) is free to bind under WinSock; Linux allows it
  // only with SO_REUSEADDR, which here never lets a second socket listen on a
  // port that one listens on.
  const int reuse = 1;
  if (rc == 0 && socket_port != 0 &&
      ::setsockopt(m_hSocket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0)
    rc = WinSockErrorFromErrno(errno);
  if (rc == 0 && ::bind(m_hSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    rc = WinSockErrorFromErrno(errno);
  if (rc != 0) {
    WSASetLastError(rc);
    return FALSE;
  }
  return TRUE;
}

BOOL CAsyncSocket::Listen(int backlog) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  if (::listen(m_hSocket, backlog) != 0) {
    WSASetLastError(WinSockErrorFromErrno(errno));
    return FALSE;
  }
  listening_ = true;
  want_read_ = true;
  UpdateWatch();
  return TRUE;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& connected, SOCKADDR_IN* peer, int* peer_len) {
  if (m_hSocket == INVALID_SOCKET || !listening_) {
    WSASetLastError(m_hSocket == INVALID_SOCKET ? WSAENOTSOCK : WSAEINVAL);
    return FALSE;
  }
  if (connected.m_hSocket != INVALID_SOCKET) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  sockaddr_in from{};
  socklen_t from_len = sizeof from;
  int fd = ::accept4(m_hSocket, reinterpret_cast<sockaddr*>(&from), &from_len,
                     SOCK_NONBLOCK | SOCK_CLOEXEC);
  int saved = errno;
  // Like WinSock, the next accept notification comes once this call was made.
  want_read_ = true;
  UpdateWatch();
  if (fd < 0) {
    WSASetLastError(WinSockErrorFromErrno(saved));
    return FALSE;
  }
  if (peer) {
    SOCKADDR_IN out{};
    out.sin_family = static_cast<SHORT>(from.sin_family);
    out.sin_port = from.sin_port;
    out.sin_addr = from.sin_addr.s_addr;
    *peer = out;
    if (peer_len) *peer_len = static_cast<int>(sizeof out);
  }
  connected.host_ = host_;
  connected.m_hSocket = fd;
  connected.events_ = events_;
  connected.connecting_ = connected.listening_ = connected.closed_ = false;
  connected.connected_ = true;
  connected.want_read_ = true;
  // A fresh connection can be written to: WinSock says so with one OnSend.
  connected.want_write_ = true;
  connected.UpdateWatch();
  return TRUE;
}

BOOL CAsyncSocket::Connect(const char* host_address, UINT host_port) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  // A port beyond 16 bits would silently become another port.
  if (host_port > 0xFFFF) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(host_port));
  if (int rc = LookUpIPv4(host_address, &peer.sin_addr); rc != 0) {
    WSASetLastError(rc);
    return FALSE;
  }
  connect_address_ = peer.sin_addr.s_addr;
  has_connect_address_ = true;
  if (::connect(m_hSocket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 &&
      errno != EINPROGRESS) {
    WSASetLastError(WinSockErrorFromErrno(errno));
    return FALSE;
  }
  // Also a connect that completed at once is reported through OnConnect, so the
  // owner sees one path whatever the network's speed.
  connecting_ = true;
  UpdateWatch();
  WSASetLastError(WSAEWOULDBLOCK);
  return FALSE;
}

int CAsyncSocket::Receive(void* buf, int len, int flags) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  ssize_t n = ::recv(m_hSocket, buf, len > 0 ? static_cast<size_t>(len) : 0, flags | MSG_DONTWAIT);
  int saved = errno;
  if (connected_ && !closed_) {
    want_read_ = true;
    UpdateWatch();
  }
  if (n < 0) {
    WSASetLastError(WinSockErrorFromErrno(saved));
    return SOCKET_ERROR;
  }
  return static_cast<int>(n);
}

int CAsyncSocket::Send(const void* buf, int len, int flags) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  ssize_t n = ::send(m_hSocket, buf, len > 0 ? static_cast<size_t>(len) : 0,
                     flags | MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n < 0) {
    int code = WinSockErrorFromErrno(errno);
    if (code == WSAEWOULDBLOCK && connected_) {
      want_write_ = true;
      UpdateWatch();
    }
    WSASetLastError(code);
    return SOCKET_ERROR;
  }
  return static_cast<int>(n);
}

BOOL CAsyncSocket::ShutDown(int how) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  int mode = how == receives ? SHUT_RD : how == sends ? SHUT_WR : SHUT_RDWR;
  if (::shutdown(m_hSocket, mode) != 0) {
    WSASetLastError(WinSockErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CAsyncSocket::AsyncSelect(long events) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  events_ = events;
  UpdateWatch();
  return TRUE;
}

void CAsyncSocket::Close() {
  if (m_hSocket == INVALID_SOCKET) return;
  if (host_) host_->Unwatch(m_hSocket);
  ::close(m_hSocket);
  m_hSocket = INVALID_SOCKET;
  connecting_ = connected_ = listening_ = false;
  closed_ = true;
}

BOOL CAsyncSocket::GetConnectAddress(DWORD* ipv4) const {
  if (!has_connect_address_ || !ipv4) return FALSE;
  *ipv4 = connect_address_;
  return TRUE;
}

void CAsyncSocket::UpdateWatch() {
  if (m_hSocket == INVALID_SOCKET || !host_) return;
  bool read = false;
  bool write = false;
  if (connecting_) {
    write = true;
  } else if (listening_) {
    read = want_read_ && (events_ & FD_ACCEPT) != 0;
  } else if (connected_ && !closed_) {
    // A read notification is also how a closed connection shows itself.
    read = want_read_ && (events_ & (FD_READ | FD_CLOSE)) != 0;
    write = want_write_ && (events_ & FD_WRITE) != 0;
  }
  host_->Watch(m_hSocket, read, write, this);
}

template <typename Handler>
bool CAsyncSocket::Dispatch(Handler handler) {
  DispatchFrame frame;
  frame.outer = frames_;
  frames_ = &frame;
  handler();
  if (frame.destroyed) return false;
  frames_ = frame.outer;
  return true;
}

void CAsyncSocket::OnSocketReady(int, bool readable, bool writable) {
  if (m_hSocket == INVALID_SOCKET) return;
  if (connecting_) {
    if (!readable && !writable) return;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    connecting_ = false;
    if (err != 0) {
      // A failed connect is reported once and nothing more: the socket is spent.
      closed_ = true;
      UpdateWatch();
      if (events_ & FD_CONNECT) Dispatch([&] { OnConnect(WinSockErrorFromErrno(err)); });
      return;
    }
    connected_ = true;
    want_read_ = true;
    UpdateWatch();
    if ((events_ & FD_CONNECT) && !Dispatch([&] { OnConnect(0); })) return;
    // A fresh connection can be written to: WinSock says so with one OnSend.
    if (m_hSocket != INVALID_SOCKET && (events_ & FD_WRITE)) Dispatch([&] { OnSend(0); });
    return;
  }
  if (listening_) {
    if (!readable) return;
    want_read_ = false;
    UpdateWatch();
    Dispatch([&] { OnAccept(0); });
    return;
  }
  if (readable && connected_ && !closed_) {
    OnReadable();
    return;  // a write readiness, if any, is seen again on the next loop turn
  }
  if (writable && connected_ && want_write_) {
    want_write_ = false;
    UpdateWatch();
    Dispatch([&] { OnSend(0); });
  }
}

void CAsyncSocket::OnReadable() {
  char probe;
  ssize_t n = ::recv(m_hSocket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) {
    // Quiet until the owner reads; then the next notification comes if bytes remain.
    want_read_ = false;
    UpdateWatch();
    if (events_ & FD_READ) Dispatch([&] { OnReceive(0); });
    return;
  }
  int code = 0;
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    code = WinSockErrorFromErrno(errno);
  }
  // The other side closed (0) or the connection broke: reported once.
  closed_ = true;
  connected_ = false;
  UpdateWatch();
  if (events_ & FD_CLOSE) Dispatch([&] { OnClose(code); });
}
