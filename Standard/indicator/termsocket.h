// The TCP indicator's client socket: every notification goes to its document,
// on the user-interface thread.
#pragma once

#include "../platform/net/asyncsocket.h"

class CTessmarkDoc;

class CTermSocket : public CAsyncSocket {
 public:
  explicit CTermSocket(CTessmarkDoc* doc) : m_pDoc(doc) {}
  ~CTermSocket() override = default;

 protected:
  void OnReceive(int error_code) override;
  void OnSend(int error_code) override;
  void OnConnect(int error_code) override;
  void OnClose(int error_code) override;

 private:
  CTessmarkDoc* m_pDoc;
};
