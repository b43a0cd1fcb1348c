// The socket notifications of the listening socket and the clients.
#include <cstring>

#include "../platform/core/lfile.h"
#include "../platform/net/winsock.h"
#include "../platform/sync/handle.h"
#include "../platform/window/wnd.h"
#include "server_state.h"

namespace {

constexpr long kClientEvents = FD_READ | FD_WRITE | FD_CLOSE;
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

void AcceptClient(CWnd* window, SOCKET, WORD) {
  SOCKADDR_IN peer{};
  int peer_size = sizeof peer;
  SOCKET socket = ws::accept(ListenSocket, &peer, &peer_size);
  if (socket == INVALID_SOCKET) {
    // Another notification may have taken the waiting connection already.
    if (WSAGetLastError() != WSAEWOULDBLOCK)
      ServerLogError(window, "accept() error", WSAGetLastError());
    return;
  }
  WSAAsyncSelect(socket, window, SocketMsg, kClientEvents);
  ClientInfo* client = AddClient(socket, &peer, peer_size);
  if (!client) ws::closesocket(socket);
  ServerLog(window, "Connection accepted on socket %d from: %s", socket,
            ws::inet_ntoa(peer.sin_addr));
  // The history goes first and in one piece, so a new client starts with the
  // last lines in their order.
  CString history;
  GetHistoryText(history);
  if (client)
    SendWhole(client, history.str().data(), history.GetLength());
  else
    ws::send(socket, history.str().data(), history.GetLength(), 0);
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
    ServerLogError(NotifyWnd, "recv()", WSAGetLastError());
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
  ServerLog(NotifyWnd, "Closing socket: %d", client->Socket);
  ws::closesocket(client->Socket);
  if (client->File != -1) _lclose(client->File);
  client->File = -1;
  const DWORD figures[3] = {GetTickCount() - client->AcceptTicks, client->BytesIn,
                            client->BytesOut};
  if (NotifyWnd)
    NotifyWnd->SendMessage(NotifyMsg, NOTIFY_CLIENT_CLOSED, reinterpret_cast<LPARAM>(figures));
  RemoveClient(client);
}
