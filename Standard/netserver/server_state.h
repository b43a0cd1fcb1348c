// The server's module-level state, shared by its files; user-interface thread only.
#pragma once

#include "../platform/core/log_throttle.h"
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
// Clients from one remote address served at once: a single host that opens
// connections and sends nothing cannot take every place. Connections past its
// share are turned away at once, even when places are free.
constexpr int kMaxClientsPerAddress = 8;
// The share of one address under the cap in force: kMaxClientsPerAddress, but
// never more than half of ClientCap, so that under a small limit of open files
// too no single host takes every place.
int ClientsPerAddress();
// How long the listener rests after a failed accept: with the descriptors used
// up, the waiting connection would only fail again at once.
constexpr UINT kAcceptRestMs = 1000;
// The period over which flooding log lines are summed up.
constexpr UINT kLogMinuteMs = 60000;

constexpr long kListenEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
constexpr long kClientEvents = FD_READ | FD_WRITE | FD_CLOSE;

// Log lines of one kind that a peer can make come in floods (connections,
// refusals, connections closed for another address's, failed accepts): a
// burst is written one by one, the rest summed up at the end of the server's
// minute, which its own timer measures.
struct LogFlood {
  LogThrottle lines;
  int events;  // counted since the minute began, the ones written among them
  int error;   // the last error code, for a summary that names it
};
extern LogFlood ConnectionLines;
extern LogFlood RefusalLines;
extern LogFlood AcceptErrorLines;
extern LogFlood EvictionLines;

// Counts one event of `flood` towards the minute's summary.
void CountLogEvent(LogFlood& flood);
// TRUE when a line of `flood` may be written now; FALSE while it is summed up.
BOOL LogLineAllowed(LogFlood& flood);
// Writes the summaries of the minute that ends and starts counting anew.
void EndLogMinute();
// Ends the minute and forgets the bursts: a server started anew starts afresh.
void EndLogFloods();
// Logs a client's socket failing, within the come-and-go lines' allowance.
void ClientLogError(const char* text, int error_code);

// The server's own timers (see server_timer.cpp).
void StartServerTimers();
void StopServerTimers();
// Stops watching the listener for kAcceptRestMs, then watches it again.
void RestListener();
// Arms the timer that ends the minute; FALSE when no timer can run.
BOOL StartLogMinute();

extern CWnd* NotifyWnd;
// The clients served at once, from the configuration the server started with.
extern int ClientCap;
extern KeepAlive ClientKeepAlive;
extern UINT SocketMsg;
extern UINT NotifyMsg;
extern char WebRoot[kMaxPath];
extern SOCKET ListenSocket;
extern CString History[kHistorySize];
extern int HistoryNext;
extern int HistoryCount;
extern ClientInfo* ClientList;
extern int AboutIndex;
