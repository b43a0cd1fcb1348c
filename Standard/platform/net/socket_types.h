// Socket handles, results, notification events and the IPv4 address record,
// as the program's socket code is written against them.
#pragma once

#include "../core/wintypes.h"

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

// The constants carry the same numbers as the system's; platform files that
// see the system headers get theirs.
#ifndef SOCK_STREAM
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
#endif
#ifndef AF_INET
constexpr int AF_INET = 2;
#endif
#ifndef IPPROTO_TCP
constexpr int IPPROTO_TCP = 6;
#endif
#ifndef SOMAXCONN
constexpr int SOMAXCONN = 4096;
#endif
#ifndef INADDR_ANY
constexpr DWORD INADDR_ANY = 0;
#endif

// An IPv4 address as accept hands it out: 16 bytes, port and address in
// network byte order.
struct SOCKADDR_IN {
  SHORT sin_family;
  USHORT sin_port;
  DWORD sin_addr;
  char sin_zero[8];
};
static_assert(sizeof(SOCKADDR_IN) == 16);
