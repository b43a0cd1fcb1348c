#include "server_state.h"

#include <algorithm>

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
int ClientCap = kMaxClients;
KeepAlive ClientKeepAlive{};

int ClientsPerAddress() {
  return std::min(kMaxClientsPerAddress, std::max(1, ClientCap / 2));
}
