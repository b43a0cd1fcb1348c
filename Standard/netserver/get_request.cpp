// Sending a file of the web folder to a client, or a short error page.
#include <cstdio>
#include <cstring>

#include "../platform/core/lfile.h"
#include "../platform/fs/real_path.h"
#include "../platform/net/winsock.h"
#include "../platform/window/wnd.h"
#include "server_state.h"

namespace {

constexpr int kStatusCount = 15;
const char* const StatusTexts[kStatusCount] = {"200 OK",
                                               "201 Created",
                                               "202 Accepted",
                                               "204 No Content",
                                               "301 Moved Permanently",
                                               "302 Moved Temporarily",
                                               "304 Not Modified",
                                               "400 Bad Request",
                                               "401 Unauthorized",
                                               "403 Forbidden",
                                               "404 Not Found",
                                               "500 Internal Server Error",
                                               "501 Not Implemented",
                                               "502 Bad Gateway",
                                               "503 Service Unavailable"};
constexpr int kBadRequest = 7;
constexpr int kNotFound = 10;
constexpr int kServerError = 11;
constexpr int kNotImplemented = 12;

// One buffer for every file part.
char FileBuffer[kFileBufferSize];

void RefuseRequest(ClientInfo* client, int status_index) {
  SendErrorPage(client, status_index);
  CloseClient(client);
}

// The next token of `text` from `*at`, cut at blanks and line feeds (a
// carriage return stays in its token); empty when none is left.
CString NextToken(const CString& text, int* at) {
  int n = text.GetLength();
  int i = *at;
  while (i < n && (text[i] == ' ' || text[i] == '\n')) ++i;
  int start = i;
  while (i < n && text[i] != ' ' && text[i] != '\n') ++i;
  *at = i;
  return text.Mid(start, i - start);
}

}  // namespace

void HandleGetRequest(ClientInfo* client, const char* request) {
  CString text(request);
  if (text.Find("..") >= 0) return RefuseRequest(client, kBadRequest);
  int at = 0;
  CString method = NextToken(text, &at);
  if (method.IsEmpty() || method.CompareNoCase("GET") != 0)
    return RefuseRequest(client, kNotImplemented);
  CString target = NextToken(text, &at);
  if (target.IsEmpty()) return RefuseRequest(client, kBadRequest);
  CString path = CString(WebRoot) + (target.GetLength() < 2 ? CString("/index.html") : target);
  OpenRequestedFile(client, path);
}

void OpenRequestedFile(ClientInfo* client, const char* path) {
  // The path must stay inside the web folder: not too long for the paths the
  // server was made for, no step up, and no link that leads out of it.
  size_t length = std::strlen(path);
  if (length >= static_cast<size_t>(kMaxPath) || std::strstr(path, "..") ||
      std::strncmp(path, WebRoot, std::strlen(WebRoot)) != 0)
    return RefuseRequest(client, kBadRequest);
  CString real;
  if (GetRealPath(path, real) && !PathLeadsInto(path, WebRoot))
    return RefuseRequest(client, kBadRequest);

  client->File = _lopen(path, OF_READ);
  if (client->File == HFILE_ERROR) {
    client->File = -1;
    if (NotifyWnd)
      NotifyWnd->SendMessage(NotifyMsg, NOTIFY_FILE_NOT_FOUND, reinterpret_cast<LPARAM>(path));
    return RefuseRequest(client, kNotFound);
  }
  if (NotifyWnd)
    NotifyWnd->SendMessage(NotifyMsg, NOTIFY_FILE_OPENED,
                           reinterpret_cast<LPARAM>(path + std::strlen(WebRoot)));
  client->FileOffset = 0;
  SendFileChunk(client);
}

void SendFileChunk(ClientInfo* client) {
  // Lines sent before the file go out whole first.
  if (!SendUnsent(client)) return;
  for (;;) {
    // What the socket did not take last time is read again from the file.
    if (client->FileOffset != 0)
      _llseek(client->File, static_cast<LONG>(client->FileOffset), FILE_BEGIN);
    UINT read = _lread(client->File, FileBuffer, kFileBufferSize);
    if (read == static_cast<UINT>(HFILE_ERROR)) {
      ServerLog(NotifyWnd, "Read file error: %d", static_cast<int>(GetLastError()));
      return RefuseRequest(client, kServerError);
    }
    bool last = read < static_cast<UINT>(kFileBufferSize);
    int sent = ws::send(client->Socket, FileBuffer, static_cast<int>(read), 0);
    if (sent == SOCKET_ERROR) {
      if (WSAGetLastError() != WSAEWOULDBLOCK) {
        ClientLogError("send()", WSAGetLastError());
        CloseClient(client);
        return;
      }
      sent = 0;
    }
    client->FileOffset += static_cast<DWORD>(sent);
    client->BytesOut += static_cast<DWORD>(sent);
    // The next write notification goes on from FileOffset.
    if (static_cast<UINT>(sent) < read) return;
    if (last) {
      CloseClient(client);
      return;
    }
  }
}

void SendErrorPage(ClientInfo* client, int status_index) {
  if (status_index < 0 || status_index >= kStatusCount) return;
  char page[128];
  int length =
      std::snprintf(page, sizeof page, "<body><h1>%s</h1></body>", StatusTexts[status_index]);
  int n = SendWhole(client, page, length);
  if (n != SOCKET_ERROR) {
    client->BytesOut += static_cast<DWORD>(n);
  } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
    ClientLogError("send()@SendError()", WSAGetLastError());
  }
}
