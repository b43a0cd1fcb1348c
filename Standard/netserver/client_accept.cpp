// Taking new connections. A peer on the network must not be able to use up
// the program's descriptors, keep it busy or shut other clients out: clients
// beyond their address's share are turned away at once; when every place is
// taken, a newcomer from an address that holds fewer places than the one that
// holds the most takes that address's oldest place, so no set of addresses
// can keep another out for long; after a failed accept the listener rests a
// while instead of being told of the same waiting connection again and again;
// and keep-alive finds the clients whose peer vanished, so their places come
// free.
#include <cstdio>

#include "../platform/net/winsock.h"
#include "server_state.h"

namespace {

// The places held: in all, by the newcomer's address, and by the address that
// holds the most, with that address's oldest connection. Of addresses that
// hold as many, the one that came last gives way: a client that has been
// served for long keeps its place.
struct ClientCounts {
  int all;
  int from_address;
  int most;
  ClientInfo* oldest_of_most;
};

ClientCounts CountClients(DWORD address) {
  // One entry per address, in the order of its oldest connection; never more
  // than the places there are.
  struct Holder {
    DWORD address;
    int places;
    ClientInfo* oldest;
  };
  Holder holders[kMaxClients];
  int held = 0;
  ClientCounts counts{0, 0, 0, nullptr};
  for (ClientInfo* c = GetFirstClient(); c; c = GetNextClient(c)) {
    ++counts.all;
    if (!c->PeerAddr) continue;
    if (c->PeerAddr->sin_addr == address) ++counts.from_address;
    int i = 0;
    while (i < held && holders[i].address != c->PeerAddr->sin_addr) ++i;
    if (i == held) {
      if (held == kMaxClients) continue;
      holders[held++] = Holder{c->PeerAddr->sin_addr, 0, c};
    }
    ++holders[i].places;
  }
  for (int i = 0; i < held; ++i) {
    if (holders[i].places < counts.most) continue;
    counts.most = holders[i].places;
    counts.oldest_of_most = holders[i].oldest;
  }
  return counts;
}

// Closes the oldest connection of the address that holds the most places, to
// make room for a newcomer from `peer`.
void MakeRoom(const SOCKADDR_IN& peer, const ClientCounts& counts) {
  ClientInfo* gone = counts.oldest_of_most;
  CountLogEvent(EvictionLines);
  if (LogLineAllowed(EvictionLines)) {
    // inet_ntoa answers in one buffer: the two addresses are copied apart.
    char from[16], to[16];
    std::snprintf(from, sizeof from, "%s", ws::inet_ntoa(gone->PeerAddr->sin_addr));
    std::snprintf(to, sizeof to, "%s", ws::inet_ntoa(peer.sin_addr));
    ServerLog(NotifyWnd,
              "Connection on socket %d from: %s closed to make room for a client from: %s (%d "
              "clients connected, the most at once, %d of them from its address)",
              gone->Socket, from, to, counts.all, counts.most);
  }
  CloseClient(gone);
}

// Closed at once, so the peer learns it at once and holds nothing here; the
// line says which limit turned it away.
void Refuse(CWnd* window, SOCKET socket, const SOCKADDR_IN& peer, const ClientCounts& counts) {
  ws::closesocket(socket);
  CountLogEvent(RefusalLines);
  if (!LogLineAllowed(RefusalLines)) return;
  const char* from = ws::inet_ntoa(peer.sin_addr);
  if (counts.all >= ClientCap)
    ServerLog(window, "Connection refused from: %s (%d clients connected, the most at once)", from,
              ClientCap);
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
  const ClientCounts counts = CountClients(peer.sin_addr);
  const bool full = counts.all >= ClientCap;
  if (counts.from_address >= ClientsPerAddress() || (full && counts.from_address >= counts.most)) {
    Refuse(window, socket, peer, counts);
    return;
  }
  if (full) MakeRoom(peer, counts);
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
  if (ws::setkeepalive(socket, ClientKeepAlive.IdleS, ClientKeepAlive.IntervalS,
                       ClientKeepAlive.Probes) != 0)
    ClientLogError("keep-alive", WSAGetLastError());
  // The history goes first and in one piece, so a new client starts with the
  // last lines in their order.
  CString history;
  GetHistoryText(history);
  SendWhole(client, history.str().data(), history.GetLength());
}
