#include "comm.h"

#include <algorithm>

#include "../platform/sync/event.h"

namespace {

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

}  // namespace

CComm::CComm(const char* device) {
  PortHandle =
      CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OVERLAPPED, nullptr);
  if (PortHandle != INVALID_HANDLE_VALUE) {
    ReadOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WriteOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WaitOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  if (PortHandle == INVALID_HANDLE_VALUE || !ReadOverlapped.hEvent || !WriteOverlapped.hEvent ||
      !WaitOverlapped.hEvent) {
    LastError = GetLastError();
    return;
  }
  // Each setter clears LastError, so the first refusal is kept aside: a default
  // the driver refused must not pass for an open port because a later call succeeded.
  DWORD first_error = 0;
  auto keep = [&](BOOL ok) {
    if (!ok && first_error == 0) first_error = LastError;
  };
  keep(SetBaud(9600));
  keep(SetParityDataStop('N', 8, 10));
  keep(SetFlowControl(0, 100, 100, 17, 19));
  keep(SetupQueues(8192, 2048));
  keep(SetReadTimeouts(MAXDWORD, 0, 0));
  keep(SetWriteTimeouts(0, 1000));
  keep(SetMask(EV_RXCHAR));
  LastError = 0;
  keep(Check(PurgeComm(PortHandle, kPurgeAll)));
  LastError = first_error;
}

CComm::~CComm() {
  if (PortHandle == INVALID_HANDLE_VALUE) return;
  StopThread();
  PurgeComm(PortHandle, kPurgeAll);
  for (OVERLAPPED* o : {&ReadOverlapped, &WriteOverlapped, &WaitOverlapped}) {
    if (o->hEvent) CloseHandle(o->hEvent);
  }
  CloseHandle(PortHandle);
}

void CComm::ClearLineErrors() {
  DWORD errors = 0;
  if (ClearCommError(PortHandle, &errors, nullptr)) ErrorWord = errors;
}

BOOL CComm::Check(BOOL ok) {
  if (!ok) LastError = GetLastError();
  return ok;
}

int CComm::Finish(BOOL started, OVERLAPPED* overlapped, DWORD count) {
  if (started) return static_cast<int>(count);
  if (GetLastError() == ERROR_IO_PENDING) {
    for (;;) {
      if (GetOverlappedResult(PortHandle, overlapped, &count, TRUE)) return static_cast<int>(count);
      if (GetLastError() != ERROR_IO_INCOMPLETE) break;
    }
  }
  LastError = GetLastError();
  ClearLineErrors();
  return 0;
}

int CComm::Read(BYTE* buffer, int length, BOOL whole) {
  if (PortHandle == INVALID_HANDLE_VALUE) return 0;
  LastError = 0;
  COMSTAT status;
  DWORD errors = 0;
  if (!ClearCommError(PortHandle, &errors, &status)) status.cbInQue = 0;
  ErrorWord = errors;
  int count = whole ? length : std::min(length, static_cast<int>(status.cbInQue));
  if (count <= 0) return 0;
  DWORD read = 0;
  BOOL started = ReadFile(PortHandle, buffer, static_cast<DWORD>(count), &read, &ReadOverlapped);
  return Finish(started, &ReadOverlapped, read);
}

int CComm::Write(const BYTE* buffer, int length) {
  if (PortHandle == INVALID_HANDLE_VALUE) return 0;
  LastError = 0;
  if (length <= 0) return 0;
  DWORD written = 0;
  BOOL started =
      WriteFile(PortHandle, buffer, static_cast<DWORD>(length), &written, &WriteOverlapped);
  return Finish(started, &WriteOverlapped, written);
}

BOOL CComm::WaitEvent() {
  EventMask = 0;
  LastError = 0;
  if (WaitCommEvent(PortHandle, &EventMask, &WaitOverlapped)) return TRUE;
  if (GetLastError() == ERROR_IO_PENDING) return TRUE;
  LastError = GetLastError();
  return FALSE;
}

DWORD CComm::WaitEventResult(BOOL wait) {
  LastError = 0;
  DWORD unused = 0;
  if (GetOverlappedResult(PortHandle, &WaitOverlapped, &unused, wait)) return EventMask;
  if (GetLastError() == ERROR_IO_INCOMPLETE) return 0;
  LastError = GetLastError();
  ClearLineErrors();
  WaitEvent();
  return 0;
}

BOOL CComm::SetBaud(DWORD rate) {
  LastError = 0;
  DCB dcb;
  if (!Check(GetCommState(PortHandle, &dcb))) return FALSE;
  dcb.BaudRate = rate;
  return Check(SetCommState(PortHandle, &dcb));
}

BOOL CComm::SetParityDataStop(char parity, BYTE data_bits, int stop_code) {
  LastError = 0;
  DCB dcb;
  if (!Check(GetCommState(PortHandle, &dcb))) return FALSE;
  dcb.Parity = parity == 'E' ? EVENPARITY : parity == 'O' ? ODDPARITY : NOPARITY;
  dcb.fParity = TRUE;
  dcb.ByteSize = data_bits;
  dcb.StopBits = stop_code == 20 ? TWOSTOPBITS : ONESTOPBIT;
  return Check(SetCommState(PortHandle, &dcb));
}

BOOL CComm::SetFlowControl(DWORD flags, WORD xon_limit, WORD xoff_limit, char xon_char,
                           char xoff_char) {
  LastError = 0;
  DCB dcb;
  if (!Check(GetCommState(PortHandle, &dcb))) return FALSE;
  dcb.fBinary = TRUE;
  dcb.fNull = FALSE;
  const bool dsr = flags & 0x01;
  const bool cts = flags & 0x02;
  const bool xon = flags & 0x10;
  dcb.fOutxDsrFlow = dsr;
  dcb.fDtrControl = dsr ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
  dcb.fOutxCtsFlow = cts;
  dcb.fRtsControl = cts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  dcb.fOutX = xon;
  dcb.fInX = xon;
  dcb.XonLim = xon_limit;
  dcb.XoffLim = xoff_limit;
  dcb.XonChar = xon_char;
  dcb.XoffChar = xoff_char;
  return Check(SetCommState(PortHandle, &dcb));
}

BOOL CComm::SetupQueues(DWORD in_size, DWORD out_size) {
  LastError = 0;
  return Check(SetupComm(PortHandle, in_size, out_size));
}

BOOL CComm::SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
  LastError = 0;
  COMMTIMEOUTS timeouts;
  if (!Check(GetCommTimeouts(PortHandle, &timeouts))) return FALSE;
  timeouts.ReadIntervalTimeout = interval;
  timeouts.ReadTotalTimeoutMultiplier = multiplier;
  timeouts.ReadTotalTimeoutConstant = constant;
  return Check(SetCommTimeouts(PortHandle, &timeouts));
}

BOOL CComm::SetWriteTimeouts(DWORD multiplier, DWORD constant) {
  LastError = 0;
  COMMTIMEOUTS timeouts;
  if (!Check(GetCommTimeouts(PortHandle, &timeouts))) return FALSE;
  timeouts.WriteTotalTimeoutMultiplier = multiplier;
  timeouts.WriteTotalTimeoutConstant = constant;
  return Check(SetCommTimeouts(PortHandle, &timeouts));
}

BOOL CComm::SetMask(DWORD mask) {
  LastError = 0;
  std::lock_guard lock(mask_mutex_);
  if (stopping_ && mask != 0) {
    LastError = ERROR_OPERATION_ABORTED;
    return FALSE;
  }
  return Check(SetCommMask(PortHandle, mask));
}

BOOL CComm::GetModemStatus(DWORD* status) {
  LastError = 0;
  return Check(GetCommModemStatus(PortHandle, status));
}

BOOL CComm::ClearError(COMSTAT* status, DWORD* errors) {
  LastError = 0;
  BOOL ok = Check(ClearCommError(PortHandle, errors, status));
  if (ok && errors) ErrorWord = *errors;
  return ok;
}

BOOL CComm::StartThread(LPTHREAD_START_ROUTINE proc, void* param) {
  LastError = 0;
  if (ThreadHandle != nullptr) {
    LastError = ERROR_ALREADY_EXISTS;
    return FALSE;
  }
  ThreadHandle = CreateThread(nullptr, 0, proc, param ? param : this, 0, &ThreadId);
  if (ThreadHandle == nullptr) {
    LastError = GetLastError();
    return FALSE;
  }
  return TRUE;
}

DWORD CComm::StopThread() {
  if (ThreadHandle == nullptr) return 0;
  {
    std::lock_guard lock(mask_mutex_);
    stopping_ = true;
    SetCommMask(PortHandle, 0);
  }
  // Blocks until the thread has ended: the port and the document's buffers must
  // not go while it runs, and a wait on its handle costs no processor time.
  WaitForSingleObject(ThreadHandle, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(ThreadHandle, &code);
  CloseHandle(ThreadHandle);
  ThreadHandle = nullptr;
  ThreadId = 0;
  std::lock_guard lock(mask_mutex_);
  stopping_ = false;
  return code;
}
