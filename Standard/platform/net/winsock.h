// The plain WinSock calls, on sockets whose readiness reaches a window: after
// WSAAsyncSelect, each event arrives as the window's message, with the socket
// as wParam and the event in the low word of lParam (its error in the high
// word), on the user-interface thread. As with WinSock, a read or accept event
// comes again only after recv or accept was called, and a write event after a
// send would have blocked. The sockets are non-blocking from the start.
//
// Only sockets made by these calls are known to them: closesocket and the
// others refuse any other descriptor with WSAENOTSOCK, so a stale socket
// number can never close or write into a file of another part of the program.
// User-interface thread only.
#pragma once

#include "../core/wintypes.h"
#include "socket_types.h"
#include "winsock_errors.h"

class CWnd;

// Starts (events not 0) or stops (0) the window notifications of `s`.
// 0 or SOCKET_ERROR.
int WSAAsyncSelect(SOCKET s, CWnd* wnd, UINT msg, long events);

inline WORD WSAGETSELECTEVENT(LPARAM lp) {
  return static_cast<WORD>(lp & 0xFFFF);
}
inline WORD WSAGETSELECTERROR(LPARAM lp) {
  return static_cast<WORD>((lp >> 16) & 0xFFFF);
}

// The calls carry their WinSock names inside `ws`, beside the system's own.
// Failures return SOCKET_ERROR (INVALID_SOCKET) and leave WSAGetLastError().
namespace ws {

// IPv4 stream sockets only.
SOCKET socket(int af, int type, int protocol);
// `address` and `port` in host byte order; INADDR_ANY for every interface.
int bind(SOCKET s, DWORD address, USHORT port);
int listen(SOCKET s, int backlog);
// `addr` (with room for *addrlen bytes, at least 16) receives the peer's address.
SOCKET accept(SOCKET s, SOCKADDR_IN* addr, int* addrlen);
// Sends what the socket takes now; when that is not all, a write event
// follows once it takes more.
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
int closesocket(SOCKET s);
// Turns on TCP keep-alive for a connected socket: after `idle_s` seconds
// without traffic the system probes the peer every `interval_s` seconds and
// ends the connection after `probes` unanswered probes. Data sent and left
// unacknowledged for as long ends it too: probes go only over an idle
// connection, and one that is sent to keeps retransmitting for a quarter of an
// hour before the system gives up on a vanished peer. 0 or SOCKET_ERROR.
int setkeepalive(SOCKET s, int idle_s, int interval_s, int probes);

int gethostname(char* name, int namelen);
// The first IPv4 address of `name` (network byte order) into *address; 0 or SOCKET_ERROR.
int gethostbyname(const char* name, DWORD* address);
// The port (host byte order) of a service in the system's services list; 0 when unknown.
USHORT getservbyname(const char* name, const char* proto);
// Dotted text of an address in network byte order; valid until the next call.
const char* inet_ntoa(DWORD address);

}  // namespace ws
