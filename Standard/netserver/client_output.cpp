// Messages to one client: whole or not at all, in the order they were made.
#include "../platform/net/winsock.h"
#include "server_state.h"

int SendWhole(ClientInfo* client, const char* data, int length) {
  if (!client->Unsent.IsEmpty()) {
    // Behind already: this message waits after the others, or is dropped
    // whole once the client is too far behind.
    SendUnsent(client);
    if (!client->Unsent.IsEmpty()) {
      if (client->Unsent.GetLength() + length > kMaxUnsent) {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
      }
      client->Unsent.str().append(data, static_cast<size_t>(length));
      return length;
    }
  }
  int sent = ws::send(client->Socket, data, length, 0);
  if (sent == SOCKET_ERROR) return SOCKET_ERROR;
  if (sent < length) client->Unsent = CString(data + sent, length - sent);
  return length;
}

BOOL SendUnsent(ClientInfo* client) {
  if (client->Unsent.IsEmpty()) return TRUE;
  // A short send has armed the next write event, which comes back here.
  int sent = ws::send(client->Socket, client->Unsent.str().data(), client->Unsent.GetLength(), 0);
  if (sent > 0) client->Unsent.str().erase(0, static_cast<size_t>(sent));
  return client->Unsent.IsEmpty() ? TRUE : FALSE;
}
