// The object behind a serial port handle; shared by the files of this folder only.
#pragma once

#include <termios.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "../sync/handle.h"
#include "commapi.h"

namespace tarvex::serial {

// A kernel object, so CloseHandle closes ports as it closes events and threads.
struct CommPort final : platform::KernelObject {
  CommPort(int device_fd, int cancel_eventfd) : fd(device_fd), cancel_fd(cancel_eventfd) {}
  ~CommPort() override;
  // Readable while bytes are queued.
  int PollFd() const override { return fd; }

  int fd = -1;
  int cancel_fd = -1;  // eventfd: SetCommMask wakes the event wait through it
  // The device keeps no line-error counters (it refused them once): not asked again.
  std::atomic<bool> no_icount{false};
  std::unique_ptr<ModemLineSource> modem;

  // Guards everything below; never held across a blocking call.
  std::mutex mutex;
  DWORD mask = 0;
  bool wait_armed = false;
  bool wait_cancelled = false;
  OVERLAPPED* wait_overlapped = nullptr;
  DWORD* wait_events = nullptr;
  bool lost = false;  // the device hung up; every later wait fails
  DWORD last_modem = 0;
  DCB dcb;  // what was last applied, for the fields termios does not keep
  COMMTIMEOUTS timeouts;
  bool have_icount = false;
  int icount[5] = {};  // frame, overrun, parity, brk, buf_overrun at the last ClearCommError
};

// The port behind a handle, or nullptr (and ERROR_INVALID_HANDLE) when it is none.
CommPort* PortFromHandle(HANDLE handle);
// Stores the errno value as the last error and returns FALSE.
BOOL FailErrno(int error);
BOOL Fail(DWORD code);
// The modem-line source a newly opened port takes (the installed factory's, else the driver's).
std::unique_ptr<ModemLineSource> MakeModemLineSource(int device_fd);
// Gives `signal` a handler that does nothing, so sending it only interrupts a
// blocking wait. False when the signal cannot be caught: it must then never be sent.
bool InstallWakeHandler(int signal);

}  // namespace tarvex::serial
