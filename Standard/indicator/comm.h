// One serial port opened for overlapped use, and the reader thread that waits
// on it. Reads, writes and the event wait each have their own OVERLAPPED
// record and event, so the user-interface thread may write while the reader
// thread waits and reads.
#pragma once

#include <atomic>
#include <mutex>

#include "../platform/core/wintypes.h"
#include "../platform/serial/commapi.h"
#include "../platform/sync/thread.h"

// The serial reader thread (doc_serial.cpp); `param` is the document's CommThreadParam.
// Exit code 0 when its wait ended, -1 when no wait could be started.
DWORD CommThreadProc(void* param);

class CComm final {
 public:
  // Opens `device` and applies the defaults: 9600 baud, 8N1, no handshake with
  // DTR and RTS held on, 8192/2048-byte queues, reads that return at once,
  // writes that give up after 1000 ms, receive events. On failure the handle
  // stays invalid, or LastError holds why the defaults could not be applied.
  explicit CComm(const char* device);
  // Stops the reader thread before the port closes.
  ~CComm();
  CComm(const CComm&) = delete;
  CComm& operator=(const CComm&) = delete;

  // Up to `length` bytes: all of them when `whole`, else only what is queued. Bytes read.
  virtual int Read(BYTE* buffer, int length, BOOL whole);
  // Bytes written; fewer than `length` when the write time-out ran out.
  virtual int Write(const BYTE* buffer, int length);
  // Kept for the slot order of the operations; does nothing.
  virtual DWORD Spare(DWORD, DWORD) { return 0; }
  // Starts the event wait; TRUE when it completed or is pending.
  virtual BOOL WaitEvent();
  // The events of the started wait (waiting for them when `wait`); 0 when none
  // yet, when the wait was cancelled, or when it failed (then a new wait is started).
  virtual DWORD WaitEventResult(BOOL wait);

  BOOL SetBaud(DWORD rate);
  // Parity 'E' even, 'O' odd, anything else none; stop code 20 two stop bits, else one.
  BOOL SetParityDataStop(char parity, BYTE data_bits, int stop_code);
  // Flags: 1 DSR/DTR handshake, 2 CTS/RTS handshake, 0x10 XON/XOFF both ways.
  BOOL SetFlowControl(DWORD flags, WORD xon_limit, WORD xoff_limit, char xon_char, char xoff_char);
  BOOL SetupQueues(DWORD in_size, DWORD out_size);
  BOOL SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant);
  BOOL SetWriteTimeouts(DWORD multiplier, DWORD constant);
  // Refused (ERROR_OPERATION_ABORTED) once StopThread has begun, so a reader
  // thread just starting cannot re-arm the mask that StopThread cleared.
  BOOL SetMask(DWORD mask);
  BOOL GetModemStatus(DWORD* status);
  BOOL ClearError(COMSTAT* status, DWORD* errors);

  // Runs `proc` with `param` (this object when NULL) at once. FALSE with
  // ERROR_ALREADY_EXISTS when a thread runs already.
  BOOL StartThread(LPTHREAD_START_ROUTINE proc, void* param);
  // Clears the event mask, which ends the thread's wait, and waits for the
  // thread to end; returns its exit code (0 when there was none).
  DWORD StopThread();

  BOOL IsOpen() const { return PortHandle != INVALID_HANDLE_VALUE; }

  HANDLE PortHandle = INVALID_HANDLE_VALUE;
  HANDLE ThreadHandle = nullptr;
  DWORD ThreadId = 0;
  // The system error of the last operation that failed; each operation clears it
  // first. Atomic, as the reader thread and the writing thread both set them.
  std::atomic<DWORD> LastError{0};
  // The line-error flags ClearCommError returned last.
  std::atomic<DWORD> ErrorWord{0};
  OVERLAPPED ReadOverlapped;
  OVERLAPPED WriteOverlapped;
  // Filled by the pending wait.
  DWORD EventMask = 0;
  OVERLAPPED WaitOverlapped;

 private:
  // ClearCommError after a failed transfer or wait, into ErrorWord.
  void ClearLineErrors();
  // Stores the failure of a wrapped call and passes its result on.
  BOOL Check(BOOL ok);
  // Waits on an overlapped record until its operation has completed; bytes transferred.
  int Finish(BOOL started, OVERLAPPED* overlapped, DWORD count);

  std::mutex mask_mutex_;
  bool stopping_ = false;
};
