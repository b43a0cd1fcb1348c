// The socket notifications of the listening socket and the clients.
#include <cstring>

#include "../platform/core/lfile.h"
#include "../platform/net/winsock.h"
#include "../platform/sync/handle.h"
#include "../platform/window/wnd.h"
#include "server_state.h"

namespace {

constexpr int kDrainSize = 1024;

// One buffer for every read; a read takes at most one byte less than it holds,
// so what was read always ends in a NUL.
char ReceiveBuffer[kReceiveBufferSize];

// A socket the list does not know: what it sent is read away and it is closed.
void DrainAndClose(SOCKET socket, int chunk) {
  while (ws::recv(socket, ReceiveBuffer, chunk, 0) > 0) {
  }
  ws::closesocket(socket);
}

}  // namespace

void OnServerSocketEvent(CWnd* window, SOCKET socket, LPARAM lParam) {
  WORD event = WSAGETSELECTEVENT(lParam);
  WORD error = WSAGETSELECTERROR(lParam);
  switch (event) {
    case FD_READ:
      OnClientRead(socket, error);
      break;
    case FD_WRITE:
      OnClientWrite(socket, error);
      break;
    case FD_ACCEPT:
      AcceptClient(window, socket, error);
      break;
    case FD_CLOSE:
      OnClientClose(socket, error);
      break;
    default:
      break;
  }
}

void OnClientRead(SOCKET socket, WORD) {
  std::memset(ReceiveBuffer, 0, sizeof ReceiveBuffer);
  ClientInfo* client = FindClient(socket);
  if (!client) {
    DrainAndClose(socket, kReceiveBufferSize - 1);
    return;
  }
  int n = ws::recv(socket, ReceiveBuffer, kReceiveBufferSize - 1, 0);
  if (n >= 0) {
    client->BytesIn += static_cast<DWORD>(n);
    ProcessClientInput(client, ReceiveBuffer, n);
  } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
    ClientLogError("recv()", WSAGetLastError());
    CloseClient(client);
  }
}

void OnClientWrite(SOCKET socket, WORD) {
  ClientInfo* client = FindClient(socket);
  if (!client) {
    DrainAndClose(socket, kDrainSize);
    return;
  }
  if (!SendUnsent(client)) return;
  if (client->File != -1) SendFileChunk(client);
}

void OnClientClose(SOCKET socket, WORD) {
  if (ClientInfo* client = FindClient(socket)) CloseClient(client);
}

void CloseClient(ClientInfo* client) {
  if (LogLineAllowed(ConnectionLines)) ServerLog(NotifyWnd, "Closing socket: %d", client->Socket);
  ws::closesocket(client->Socket);
  if (client->File != -1) _lclose(client->File);
  client->File = -1;
  const DWORD figures[3] = {GetTickCount() - client->AcceptTicks, client->BytesIn,
                            client->BytesOut};
  if (NotifyWnd)
    NotifyWnd->SendMessage(NotifyMsg, NOTIFY_CLIENT_CLOSED, reinterpret_cast<LPARAM>(figures));
  RemoveClient(client);
}
