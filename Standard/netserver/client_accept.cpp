// Taking new connections. A peer on the network must not be able to use up
// the program's descriptors or keep it busy: clients beyond the cap are turned
// away at once, and after a failed accept the listener rests a while instead
// of being told of the same waiting connection again and again.
#include "../platform/net/winsock.h"
#include "server_state.h"

namespace {

int ClientCount() {
  int count = 0;
  for (ClientInfo* c = GetFirstClient(); c; c = GetNextClient(c)) ++count;
  return count;
}

void Refuse(CWnd* window, SOCKET socket, const SOCKADDR_IN& peer) {
  // Closed at once, so the peer learns it at once and holds nothing here.
  ws::closesocket(socket);
  CountLogEvent(RefusalLines);
  if (LogLineAllowed(RefusalLines))
    ServerLog(window, "Connection refused from: %s (%d clients connected, the most at once)",
              ws::inet_ntoa(peer.sin_addr), MaxClients);
}

void AcceptFailed(CWnd* window, int error) {
  AcceptErrorLines.error = error;
  CountLogEvent(AcceptErrorLines);
  if (LogLineAllowed(AcceptErrorLines)) ServerLogError(window, "accept() error", error);
  RestListener();
}

}  // namespace

void AcceptClient(CWnd* window, SOCKET, WORD) {
  SOCKADDR_IN peer{};
  int peer_size = sizeof peer;
  SOCKET socket = ws::accept(ListenSocket, &peer, &peer_size);
  if (socket == INVALID_SOCKET) {
    // Another notification may have taken the waiting connection already.
    if (int error = WSAGetLastError(); error != WSAEWOULDBLOCK) AcceptFailed(window, error);
    return;
  }
  if (ClientCount() >= MaxClients) {
    Refuse(window, socket, peer);
    return;
  }
  WSAAsyncSelect(socket, window, SocketMsg, kClientEvents);
  ClientInfo* client = AddClient(socket, &peer, peer_size);
  // A socket without a record is closed and never touched again: its number
  // can belong to another socket or a file from the next call on.
  if (!client) ws::closesocket(socket);
  CountLogEvent(ConnectionLines);
  if (LogLineAllowed(ConnectionLines))
    ServerLog(window, "Connection accepted on socket %d from: %s", socket,
              ws::inet_ntoa(peer.sin_addr));
  if (!client) return;
  // The history goes first and in one piece, so a new client starts with the
  // last lines in their order.
  CString history;
  GetHistoryText(history);
  SendWhole(client, history.str().data(), history.GetLength());
}
