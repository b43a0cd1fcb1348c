// A non-blocking socket whose notifications (OnConnect, OnReceive, OnSend,
// OnClose) arrive on the user-interface thread, as the event loop sees the
// descriptor become ready. Errors are WinSock codes (winsock_errors.h), so the
// string table's texts apply.
#pragma once

#include "../core/object.h"
#include "../core/wintypes.h"
#include "socket_notifier.h"
#include "socket_types.h"
#include "winsock_errors.h"

class CAsyncSocket : public CObject, private SocketWatcher {
 public:
  enum { receives = 0, sends = 1, both = 2 };

  CAsyncSocket() = default;
  CAsyncSocket(const CAsyncSocket&) = delete;
  CAsyncSocket& operator=(const CAsyncSocket&) = delete;
  ~CAsyncSocket() override;

  // An IPv4 socket; bound only when a port or an address is given.
  BOOL Create(UINT socket_port = 0, int socket_type = SOCK_STREAM,
              long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
              const char* socket_address = nullptr);
  // Looks the host up (dotted address or name) and starts the connection. As
  // with every non-blocking connect, FALSE with WSAEWOULDBLOCK means "under
  // way": OnConnect reports the outcome.
  BOOL Connect(const char* host_address, UINT host_port);
  // Binds to `socket_address` (any when null or empty) and the port.
  BOOL Bind(UINT socket_port, const char* socket_address = nullptr);
  // Readiness of the listening socket is reported through OnAccept.
  BOOL Listen(int backlog = SOMAXCONN);
  // Takes the next waiting connection into `connected`, which must not be open yet:
  // it is watched like a connected socket, with this socket's events, and gets one
  // OnSend as soon as it can be written. `peer` (when given) receives the address
  // and `*peer_len` its length. FALSE with WSAEWOULDBLOCK when none waits.
  BOOL Accept(CAsyncSocket& connected, SOCKADDR_IN* peer = nullptr, int* peer_len = nullptr);
  int Receive(void* buf, int len, int flags = 0);
  int Send(const void* buf, int len, int flags = 0);
  BOOL ShutDown(int how = sends);
  BOOL AsyncSelect(long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
  virtual void Close();

  // The IPv4 address (network byte order) the last Connect went to once its
  // host was looked up; FALSE before any Connect got that far.
  BOOL GetConnectAddress(DWORD* ipv4) const;

  static int GetLastError() { return WSAGetLastError(); }

  SOCKET m_hSocket = INVALID_SOCKET;

 protected:
  virtual void OnReceive(int error_code) {}
  virtual void OnSend(int error_code) {}
  virtual void OnOutOfBandData(int error_code) {}
  virtual void OnAccept(int error_code) {}
  virtual void OnConnect(int error_code) {}
  virtual void OnClose(int error_code) {}

 private:
  // A handler may delete the socket; each dispatch frame notes whether it did.
  struct DispatchFrame {
    bool destroyed = false;
    DispatchFrame* outer = nullptr;
  };

  void OnSocketReady(int fd, bool readable, bool writable) override;
  void OnReadable();
  void UpdateWatch();
  // Runs one handler; FALSE when the socket object was deleted inside it.
  template <typename Handler>
  bool Dispatch(Handler handler);

  SocketNotifierHost* host_ = nullptr;
  long events_ = 0;
  bool connecting_ = false;
  bool connected_ = false;
  bool listening_ = false;
  bool closed_ = false;
  // Like WinSock, a read notification is repeated only after the owner has
  // called Receive, and a write notification only after a Send would block.
  bool want_read_ = false;
  bool want_write_ = false;
  bool has_connect_address_ = false;
  DWORD connect_address_ = 0;
  DispatchFrame* frames_ = nullptr;
};
