// clang-format off
// The system's socket headers come first: they define the socket constants themselves.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "winsock.h"
#include "asyncsocket.h"
#include "../window/wnd.h"
// clang-format on

namespace {

// A socket of the plain calls: its notifications become messages to the window
// that WSAAsyncSelect named.
class WindowSocket : public CAsyncSocket {
 public:
  CWnd* wnd = nullptr;
  UINT msg = 0;

 protected:
  void OnReceive(int error) override { Notify(FD_READ, error); }
  void OnSend(int error) override { Notify(FD_WRITE, error); }
  void OnAccept(int error) override { Notify(FD_ACCEPT, error); }
  void OnClose(int error) override { Notify(FD_CLOSE, error); }

 private:
  void Notify(long event, int error) {
    if (!wnd) return;
    LPARAM lp = static_cast<LPARAM>((static_cast<DWORD>(error & 0xFFFF) << 16) |
                                    static_cast<DWORD>(event & 0xFFFF));
    // Sent, not posted: a message can never outlive its socket, whose number
    // the system hands out again at once.
    wnd->SendMessage(msg, static_cast<WPARAM>(m_hSocket), lp);
  }
};

// Every socket made by these calls, by number. Module state of the socket
// layer, used on the user-interface thread only. Never destroyed: a socket
// still open at exit must not reach back into an event loop that is gone.
std::map<SOCKET, std::unique_ptr<WindowSocket>>& Sockets() {
  static auto* sockets = new std::map<SOCKET, std::unique_ptr<WindowSocket>>;
  return *sockets;
}

WindowSocket* Find(SOCKET s) {
  auto it = Sockets().find(s);
  if (it != Sockets().end()) return it->second.get();
  WSASetLastError(WSAENOTSOCK);
  return nullptr;
}

}  // namespace

int WSAAsyncSelect(SOCKET s, CWnd* wnd, UINT msg, long events) {
  WindowSocket* sock = Find(s);
  if (!sock) return SOCKET_ERROR;
  if (events != 0 && !wnd) {
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  sock->wnd = events ? wnd : nullptr;
  sock->msg = msg;
  return sock->AsyncSelect(events) ? 0 : SOCKET_ERROR;
}

namespace ws {

SOCKET socket(int af, int type, int protocol) {
  if (af != AF_INET || type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP)) {
    WSASetLastError(af != AF_INET ? WSAEAFNOSUPPORT : WSAESOCKTNOSUPPORT);
    return INVALID_SOCKET;
  }
  auto sock = std::make_unique<WindowSocket>();
  if (!sock->Create(0, SOCK_STREAM, 0)) return INVALID_SOCKET;
  SOCKET s = sock->m_hSocket;
  Sockets()[s] = std::move(sock);
  return s;
}

int bind(SOCKET s, DWORD address, USHORT port) {
  WindowSocket* sock = Find(s);
  if (!sock) return SOCKET_ERROR;
  in_addr a{};
  a.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = "";
  if (address != INADDR_ANY) ::inet_ntop(AF_INET, &a, text, sizeof text);
  return sock->Bind(port, text) ? 0 : SOCKET_ERROR;
}

int listen(SOCKET s, int backlog) {
  WindowSocket* sock = Find(s);
  if (!sock) return SOCKET_ERROR;
  return sock->Listen(backlog) ? 0 : SOCKET_ERROR;
}

SOCKET accept(SOCKET s, SOCKADDR_IN* addr, int* addrlen) {
  WindowSocket* listener = Find(s);
  if (!listener) return INVALID_SOCKET;
  if (addr && (!addrlen || *addrlen < static_cast<int>(sizeof(SOCKADDR_IN)))) {
    WSASetLastError(WSAEFAULT);
    return INVALID_SOCKET;
  }
  auto sock = std::make_unique<WindowSocket>();
  if (!listener->Accept(*sock, addr, addrlen)) return INVALID_SOCKET;
  // Like WinSock, the new socket reports to the listener's window until told otherwise.
  sock->wnd = listener->wnd;
  sock->msg = listener->msg;
  SOCKET n = sock->m_hSocket;
  Sockets()[n] = std::move(sock);
  return n;
}

int send(SOCKET s, const char* buf, int len, int flags) {
  WindowSocket* sock = Find(s);
  if (!sock) return SOCKET_ERROR;
  // The system may take part of the bytes without saying "would block"; the
  // write event that callers wait for then would never come. Offering the
  // rest until it would block arms that event.
  int total = 0;
  while (total < len) {
    int n = sock->Send(buf + total, len - total, flags);
    if (n == SOCKET_ERROR) return total > 0 ? total : SOCKET_ERROR;
    if (n == 0) break;
    total += n;
  }
  return total;
}

int recv(SOCKET s, char* buf, int len, int flags) {
  WindowSocket* sock = Find(s);
  if (!sock) return SOCKET_ERROR;
  return sock->Receive(buf, len, flags);
}

int closesocket(SOCKET s) {
  auto it = Sockets().find(s);
  if (it == Sockets().end()) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  // The object may be inside one of its own notifications; CAsyncSocket allows that.
  std::unique_ptr<WindowSocket> gone = std::move(it->second);
  Sockets().erase(it);
  gone.reset();
  return 0;
}

int setkeepalive(SOCKET s, int idle_s, int interval_s, int probes) {
  if (!Find(s)) return SOCKET_ERROR;
  const int on = 1;
  const struct {
    int level;
    int name;
    int value;
  } options[] = {{SOL_SOCKET, SO_KEEPALIVE, on},
                 {IPPROTO_TCP, TCP_KEEPIDLE, idle_s},
                 {IPPROTO_TCP, TCP_KEEPINTVL, interval_s},
                 {IPPROTO_TCP, TCP_KEEPCNT, probes},
                 {IPPROTO_TCP, TCP_USER_TIMEOUT, (idle_s + interval_s * probes) * 1000}};
  for (const auto& o : options) {
    if (::setsockopt(s, o.level, o.name, &o.value, sizeof o.value) != 0) {
      WSASetLastError(WinSockErrorFromErrno(errno));
      return SOCKET_ERROR;
    }
  }
  return 0;
}

int gethostname(char* name, int namelen) {
  if (!name || namelen <= 0) {
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  if (::gethostname(name, static_cast<size_t>(namelen)) != 0 ||
      std::memchr(name, '\0', static_cast<size_t>(namelen)) == nullptr) {
    name[namelen - 1] = '\0';
    WSASetLastError(WSAEFAULT);
    return SOCKET_ERROR;
  }
  return 0;
}

int gethostbyname(const char* name, DWORD* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(name, nullptr, &hints, &found);
  if (rc != 0) {
    WSASetLastError(WinSockErrorFromLookup(rc, errno));
    return SOCKET_ERROR;
  }
  *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  return 0;
}

USHORT getservbyname(const char* name, const char* proto) {
  servent entry{};
  servent* found = nullptr;
  char buf[1024];
  if (::getservbyname_r(name, proto, &entry, buf, sizeof buf, &found) != 0 || !found) return 0;
  return ntohs(static_cast<uint16_t>(found->s_port));
}

const char* inet_ntoa(DWORD address) {
  static char text[INET_ADDRSTRLEN];
  in_addr a{};
  a.s_addr = address;
  if (!::inet_ntop(AF_INET, &a, text, sizeof text)) text[0] = '\0';
  return text;
}

}  // namespace ws
