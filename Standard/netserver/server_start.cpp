// Opening and closing the listening socket.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "../platform/core/lfile.h"
#include "../platform/net/winsock.h"
#include "server_state.h"

namespace {

constexpr USHORT kDefaultPort = 80;
constexpr int kHostNameSize = 256;
constexpr int kAddressSize = 128;

BOOL FailStart(const char* what) {
  int error = WSAGetLastError();
  ServerLogError(NotifyWnd, what, error);
  if (ListenSocket != INVALID_SOCKET) ws::closesocket(ListenSocket);
  ListenSocket = INVALID_SOCKET;
  return FALSE;
}

}  // namespace

BOOL StartHttpServer(const ServerConfig* config) {
  NotifyWnd = config->NotifyWnd;
  SocketMsg = config->SocketMsg;
  NotifyMsg = config->NotifyMsg;
  ClientCap = std::clamp(config->MaxClients, 0, kMaxClients);
  ClientKeepAlive = config->ClientKeepAlive;
  std::snprintf(WebRoot, sizeof WebRoot, "%s", config->WebRoot ? config->WebRoot : "/WebPages");

  ListenSocket = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (ListenSocket == INVALID_SOCKET) return FailStart("Could not create listen socket");
  if (WSAAsyncSelect(ListenSocket, NotifyWnd, SocketMsg, kListenEvents) != 0)
    return FailStart("WSAAsyncSelect() error");

  USHORT port = config->Port;
  if (port == 0) port = ws::getservbyname("http", "tcp");
  if (port == 0) port = kDefaultPort;
  if (ws::bind(ListenSocket, INADDR_ANY, port) != 0) return FailStart("bind() error");
  if (ws::listen(ListenSocket, SOMAXCONN) != 0) return FailStart("listen() error");

  char host[kHostNameSize] = "";
  ws::gethostname(host, sizeof host);
  char address[kAddressSize];
  int size = sizeof address;
  GetLocalAddress(address, &size);
  ServerLog(NotifyWnd, "HTTP Server Started: %s [%s] on port %d", host, address, port);
  StartServerTimers();
  return TRUE;
}

void StopHttpServer() {
  // What the running minute held back is said before the server goes.
  EndLogFloods();
  StopServerTimers();
  while (ClientInfo* client = GetFirstClient()) {
    ws::closesocket(client->Socket);
    if (client->File != -1) _lclose(client->File);
    RemoveClient(client);
  }
  if (ListenSocket != INVALID_SOCKET) ws::closesocket(ListenSocket);
  ListenSocket = INVALID_SOCKET;
  for (CString& line : History) line.Empty();
  HistoryNext = HistoryCount = 0;
  AboutIndex = 0;
  NotifyWnd = nullptr;
}

int GetLocalAddress(char* buffer, int* size) {
  DWORD address = 0;
  if (ws::gethostname(buffer, *size) != 0 || ws::gethostbyname(buffer, &address) != 0) {
    if (*size > 0) buffer[0] = '\0';
    return -1;
  }
  const char* text = ws::inet_ntoa(address);
  int length = static_cast<int>(std::strlen(text));
  if (length >= *size) {
    *size = length;
    WSASetLastError(WSAEINVAL);
    return -1;
  }
  std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
  *size = length;
  return 0;
}
