// The network output server: a small TCP server on the user-interface thread.
// It keeps the last 30 output lines, sends every new line to each connected
// client (a new client first gets the whole history), answers a few one-line
// requests as a virtual weighing indicator, and can send a file of its web
// folder. Socket events reach it as a window's messages (WSAAsyncSelect).
#pragma once

#include "../platform/core/cstring.h"
#include "../platform/core/wintypes.h"
#include "../platform/net/socket_types.h"

class CWnd;

// Notification codes sent to the notification window (wParam), with lParam:
constexpr WPARAM NOTIFY_CLIENT_CLOSED = 1025;   // const DWORD[3]: ms connected, bytes in, out
constexpr WPARAM NOTIFY_FILE_OPENED = 1026;     // const char*: the path below the web root
constexpr WPARAM NOTIFY_FILE_NOT_FOUND = 1027;  // const char*: the full path
constexpr WPARAM NOTIFY_LOG = 1028;             // const char*: a log text

// Clients served at once. No site has this many legitimately; beyond it a
// connection is only a flood, and each one holds a descriptor of the program.
constexpr int kMaxClients = 64;

// TCP keep-alive on each client: the system probes a connection silent for
// IdleS seconds every IntervalS seconds, and ends it after Probes unanswered
// probes, and a connection whose lines stay unacknowledged for as long is
// ended too. A client that only listens sends nothing for hours and stays; a
// peer that vanished frees its place within 2 minutes, whether or not lines
// were being sent to it.
struct KeepAlive {
  int IdleS = 60;
  int IntervalS = 10;
  int Probes = 6;
  // How long a vanished peer keeps its place at most.
  constexpr int Seconds() const { return IdleS + IntervalS * Probes; }
};

struct ServerConfig {
  CWnd* NotifyWnd;
  UINT SocketMsg;
  UINT NotifyMsg;
  USHORT Port;          // 0: the "http" service's port, else 80
  const char* WebRoot;  // null: "/WebPages"
  // The clients served at once, 1 to kMaxClients: fewer when the program may
  // open too few files for them (platform/core/listener_caps.h).
  int MaxClients = kMaxClients;
  KeepAlive ClientKeepAlive{};
};

// One accepted client, kept in a list in the order of acceptance.
struct ClientInfo {
  SOCKET Socket;
  SOCKADDR_IN* PeerAddr;  // heap copy of what accept returned
  DWORD AcceptTicks;
  DWORD BytesIn;
  DWORD BytesOut;  // replies, error pages and file parts; not the broadcast lines
  int File;        // the file being sent; -1 when none
  DWORD FileOffset;
  ClientInfo* Next;
  // The rest of a message the socket took only in part; it goes out first on
  // the next write event, so a slow client never gets half a line.
  CString Unsent;
  // The request line being collected from this client: what one client has
  // not ended yet never mixes into another client's requests.
  CString Line;
};

// Sends `text` (without its NUL) to every client, ignoring what a client does
// not take at once; with addToHistory also keeps it among the last 30 lines.
void BroadcastLine(const CString& text, BOOL addToHistory);

BOOL StartHttpServer(const ServerConfig* config);
// Closes every client and the listening socket and forgets the history, so the
// program ends (or starts the server again) with nothing left open.
void StopHttpServer();
void OnServerSocketEvent(CWnd* window, SOCKET socket, LPARAM lParam);

void AcceptClient(CWnd* window, SOCKET socket, WORD error);
void OnClientRead(SOCKET socket, WORD error);
void OnClientWrite(SOCKET socket, WORD error);
void OnClientClose(SOCKET socket, WORD error);
void CloseClient(ClientInfo* client);

void ProcessClientInput(ClientInfo* client, const char* bytes, int count);
void HandleGetRequest(ClientInfo* client, const char* request);
void OpenRequestedFile(ClientInfo* client, const char* path);
void SendFileChunk(ClientInfo* client);
void SendErrorPage(ClientInfo* client, int status_index);
void SendText(ClientInfo* client, const char* text);
// Sends all of a message or, when the client is too far behind, none of it;
// what the socket does not take at once waits in Unsent. The bytes sent or
// kept, or SOCKET_ERROR (WSAEWOULDBLOCK when the message was dropped whole).
int SendWhole(ClientInfo* client, const char* data, int length);
// Sends what waits in Unsent; TRUE once nothing waits.
BOOL SendUnsent(ClientInfo* client);

void AddHistoryLine(const CString& line);
void GetHistoryText(CString& out);
void ReplaceHistoryLine(const CString& request_line);

// This machine's dotted IPv4 address into buffer; *size gets its length. 0 or -1.
int GetLocalAddress(char* buffer, int* size);

void ServerLog(CWnd* window, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ServerLogError(CWnd* window, const char* text, int error_code);

ClientInfo* AddClient(SOCKET socket, const SOCKADDR_IN* address, int size);
ClientInfo* FindClient(SOCKET socket);
void RemoveClient(ClientInfo* client);
void FreeClient(ClientInfo* client);
ClientInfo* GetFirstClient();
ClientInfo* GetNextClient(ClientInfo* client);
void RemoveAllClients();
