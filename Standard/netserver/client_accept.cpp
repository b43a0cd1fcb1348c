// Taking new connections. A peer on the network must not be able to use up
// the program's descriptors, keep it busy or shut other clients out: clients
// beyond the cap, or beyond their address's share of it, are turned away at
// once; after a failed accept the listener rests a while instead of being
// told of the same waiting connection again and again; and keep-alive finds
// the clients whose peer vanished, so their places come free.
#include "../platform/net/winsock.h"
#include "server_state.h"

namespace {

struct ClientCounts {
  int all;
  int from_address;
};

ClientCounts CountClients(DWORD address) {
  ClientCounts counts{0, 0};
  for (ClientInfo* c = GetFirstClient(); c; c = GetNextClient(c)) {
    ++counts.all;
    if (c->PeerAddr && c->PeerAddr->sin_addr == address) ++counts.from_address;
  }
  return counts;
}

// Closed at once, so the peer learns it at once and holds nothing here; the
// line says which limit turned it away.
void Refuse(CWnd* window, SOCKET socket, const SOCKADDR_IN& peer, const ClientCounts& counts) {
  ws::closesocket(socket);
  CountLogEvent(RefusalLines);
  if (!LogLineAllowed(RefusalLines)) return;
  const char* from = ws::inet_ntoa(peer.sin_addr);
  if (counts.all >= MaxClients)
    ServerLog(window, "Connection refused from: %s (%d clients connected, the most at once)", from,
              MaxClients);
  else
    ServerLog(window,
              "Connection refused from: %s (%d clients connected from it, the most from one "
              "address)",
              from, ClientsPerAddress());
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
  if (const ClientCounts counts = CountClients(peer.sin_addr);
      counts.all >= MaxClients || counts.from_address >= ClientsPerAddress()) {
    Refuse(window, socket, peer, counts);
    return;
  }
  WSAAsyncSelect(socket, window, SocketMsg, kClientEvents);
  ClientInfo* client = AddClient(socket, &peer, peer_size);
  CountLogEvent(ConnectionLines);
  if (!client) {
    // A socket without a record is closed and never touched again: its number
    // can belong to another socket or a file from the next call on.
    ws::closesocket(socket);
    if (LogLineAllowed(ConnectionLines))
      ServerLog(window, "Connection on socket %d from: %s closed: no memory for a client record",
                socket, ws::inet_ntoa(peer.sin_addr));
    return;
  }
  if (LogLineAllowed(ConnectionLines))
    ServerLog(window, "Connection accepted on socket %d from: %s", socket,
              ws::inet_ntoa(peer.sin_addr));
  // The client is served without keep-alive when the system refuses it.
  if (ws::setkeepalive(socket, kKeepAliveIdleS, kKeepAliveIntervalS, kKeepAliveProbes) != 0)
    ClientLogError("keep-alive", WSAGetLastError());
  // The history goes first and in one piece, so a new client starts with the
  // last lines in their order.
  CString history;
  GetHistoryText(history);
  SendWhole(client, history.str().data(), history.GetLength());
}
