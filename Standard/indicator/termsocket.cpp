/*
 * Forwards each socket notification, with its error code, unchanged to the matching OnSocket
 * handler of the document given at construction.
 */
#include "termsocket.h"

#include "tessmarkdoc.h"

void CTermSocket::OnReceive(int error_code) {
  m_pDoc->OnSocketReceive(error_code);
}

void CTermSocket::OnSend(int error_code) {
  m_pDoc->OnSocketSend(error_code);
}

void CTermSocket::OnConnect(int error_code) {
  m_pDoc->OnSocketConnect(error_code);
}

void CTermSocket::OnClose(int error_code) {
  m_pDoc->OnSocketClose(error_code);
}
