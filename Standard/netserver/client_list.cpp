// The list of accepted clients, in the order of acceptance.
#include <algorithm>
#include <cstring>
#include <new>

#include "../platform/sync/handle.h"
#include "server_state.h"

ClientInfo* AddClient(SOCKET socket, const SOCKADDR_IN* address, int size) {
  auto* client = new (std::nothrow) ClientInfo{};
  if (!client) return nullptr;
  if (address && size > 0) {
    // accept never hands out more than the record holds; a larger size is cut to it.
    size_t copy = std::min(static_cast<size_t>(size), sizeof(SOCKADDR_IN));
    client->PeerAddr = new (std::nothrow) SOCKADDR_IN{};
    if (!client->PeerAddr) {
      delete client;
      return nullptr;
    }
    std::memcpy(client->PeerAddr, address, copy);
  }
  client->Socket = socket;
  client->AcceptTicks = GetTickCount();
  client->File = -1;
  client->Next = nullptr;
  ClientInfo** tail = &ClientList;
  while (*tail) tail = &(*tail)->Next;
  *tail = client;
  return client;
}

ClientInfo* FindClient(SOCKET socket) {
  for (ClientInfo* c = ClientList; c; c = c->Next) {
    if (c->Socket == socket) return c;
  }
  return nullptr;
}

void FreeClient(ClientInfo* client) {
  delete client->PeerAddr;
  delete client;
}

void RemoveClient(ClientInfo* client) {
  for (ClientInfo** link = &ClientList; *link; link = &(*link)->Next) {
    if (*link == client) {
      *link = client->Next;
      FreeClient(client);
      return;
    }
  }
}

ClientInfo* GetFirstClient() {
  return ClientList;
}

ClientInfo* GetNextClient(ClientInfo* client) {
  return client->Next;
}

void RemoveAllClients() {
  while (ClientList) {
    ClientInfo* next = ClientList->Next;
    FreeClient(ClientList);
    ClientList = next;
  }
}
