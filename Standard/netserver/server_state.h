// The server's module-level state, shared by its files; user-interface thread only.
#pragma once

#include "netserver.h"

constexpr int kHistorySize = 30;
constexpr int kReceiveBufferSize = 2048;
constexpr int kFileBufferSize = 8096;
constexpr int kMaxPath = 260;  // a path of at most 259 characters and its NUL
// Bytes of one client line kept beyond that are dropped: a client that never
// ends its line cannot grow it without bound. Every answer depends on the
// first character only, and a "!" replacement is never longer than this.
constexpr int kMaxClientLine = 2048;
// How far a client may fall behind before messages for it are dropped whole.
constexpr int kMaxUnsent = 8192;

extern CWnd* NotifyWnd;
extern UINT SocketMsg;
extern UINT NotifyMsg;
extern char WebRoot[kMaxPath];
extern SOCKET ListenSocket;
extern CString History[kHistorySize];
extern int HistoryNext;
extern int HistoryCount;
extern ClientInfo* ClientList;
extern CString ClientLine;
extern int AboutIndex;
