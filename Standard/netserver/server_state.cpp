#include "server_state.h"

CWnd* NotifyWnd = nullptr;
UINT SocketMsg = 0;
UINT NotifyMsg = 0;
char WebRoot[kMaxPath] = "";
SOCKET ListenSocket = INVALID_SOCKET;
CString History[kHistorySize];
int HistoryNext = 0;
int HistoryCount = 0;
ClientInfo* ClientList = nullptr;
int AboutIndex = 0;
int MaxClients = kMaxClients;
