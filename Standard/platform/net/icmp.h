// ICMP echo under the Windows echo calls: an ICMP datagram socket where the
// system allows one to this user, else a raw socket (root or cap_net_raw).
#pragma once

#include "../core/wintypes.h"

using IPAddr = ULONG;  // IPv4 address in network byte order

struct IP_OPTION_INFORMATION {
  BYTE Ttl;
  BYTE Tos;
  BYTE Flags;
  BYTE OptionsSize;
  BYTE* OptionsData;
};

struct ICMP_ECHO_REPLY {
  IPAddr Address;  // who answered
  ULONG Status;    // IP_SUCCESS or why not
  ULONG RoundTripTime;
  USHORT DataSize;
  USHORT Reserved;
  void* Data;
  IP_OPTION_INFORMATION Options;
};

constexpr ULONG IP_SUCCESS = 0;
constexpr ULONG IP_BUF_TOO_SMALL = 11001;
constexpr ULONG IP_REQ_TIMED_OUT = 11010;
constexpr ULONG IP_GENERAL_FAILURE = 11050;

inline constexpr HANDLE ICMP_INVALID_HANDLE = nullptr;

// A handle for echo requests, or ICMP_INVALID_HANDLE when neither kind of echo
// socket may be opened (the system's error is left in errno).
HANDLE IcmpCreateFile();
BOOL IcmpCloseHandle(HANDLE icmp);
// Sends one echo request with `request_size` bytes of data and waits up to
// `timeout_ms` for its own reply. Returns the number of replies (0 or 1); the
// first reply record in `reply_buffer` always receives the status, also 0 on time-out.
DWORD IcmpSendEcho(HANDLE icmp, IPAddr destination, const void* request_data, WORD request_size,
                   const IP_OPTION_INFORMATION* options, void* reply_buffer, DWORD reply_size,
                   DWORD timeout_ms);

// While `event` (an event handle) is set, a waiting or later IcmpSendEcho on
// this handle gives up at once with IP_GENERAL_FAILURE: how an owner that must
// go away stops a thread that is waiting out an echo's time-out.
BOOL IcmpSetCancelEvent(HANDLE icmp, HANDLE event);
