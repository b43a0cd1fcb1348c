// The serial-port calls of the Windows communications API, over termios.
//
// A port handle wraps one open terminal device. Reads never block (the port is
// opened non-blocking and read time-outs decide how long a read may wait);
// writes wait for the device up to the write time-out. The event wait started
// by WaitCommEvent completes in GetOverlappedResult: it sleeps in poll() on the
// device, a cancel descriptor and the modem-line change descriptor, so clearing
// the mask from another thread wakes it at once. A device that hangs up ends
// the wait with ERROR_DEVICE_REMOVED.
//
// Error codes: every failing call leaves its code for GetLastError
// (core/system_error.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "../core/system_error.h"
#include "../core/wintypes.h"

constexpr DWORD MAXDWORD = 0xFFFFFFFFu;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// --- opening -------------------------------------------------------------------
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

// The device a port name stands for: "COMn" and "\\.\COMn" are /dev/ttyS<n-1>;
// a name beginning with "/" (also after "\\.\") is a device path; any other
// name is looked up under /dev/.
std::string SerialDevicePath(const char* name);

// Opens a serial device (only serial devices: communications handles). Share
// mode 0 opens it exclusively: a second open, from this or another process,
// fails with EBUSY. Returns INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileA(const char* name, DWORD access, DWORD share_mode, void* security, DWORD creation,
                   DWORD flags, HANDLE template_file);
// CloseHandle (sync/handle.h) closes the port.

// --- line settings --------------------------------------------------------------
constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;
constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;

struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 9600;
  DWORD fBinary : 1 = 1;
  DWORD fParity : 1 = 0;
  DWORD fOutxCtsFlow : 1 = 0;
  DWORD fOutxDsrFlow : 1 = 0;
  DWORD fDtrControl : 2 = DTR_CONTROL_ENABLE;
  DWORD fDsrSensitivity : 1 = 0;
  DWORD fTXContinueOnXoff : 1 = 0;
  DWORD fOutX : 1 = 0;
  DWORD fInX : 1 = 0;
  DWORD fErrorChar : 1 = 0;
  DWORD fNull : 1 = 0;
  DWORD fRtsControl : 2 = RTS_CONTROL_ENABLE;
  DWORD fAbortOnError : 1 = 0;
  WORD XonLim = 0;
  WORD XoffLim = 0;
  BYTE ByteSize = 8;
  BYTE Parity = NOPARITY;
  BYTE StopBits = ONESTOPBIT;
  char XonChar = 17;
  char XoffChar = 19;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
};

// Reads the line settings back from the device: what the driver keeps, not
// what was asked for (a pseudo-terminal, for one, keeps no parity).
BOOL GetCommState(HANDLE port, DCB* dcb);
// Applies the settings as a whole; a value the device cannot take (an unknown
// baud rate, 4 data bits) changes nothing and fails with EINVAL.
BOOL SetCommState(HANDLE port, const DCB* dcb);
// Linux sizes its queues itself; the sizes are only checked.
BOOL SetupComm(HANDLE port, DWORD in_queue, DWORD out_queue);

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);

// --- events ---------------------------------------------------------------------
constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_RXFLAG = 0x0002;
constexpr DWORD EV_TXEMPTY = 0x0004;
constexpr DWORD EV_CTS = 0x0008;
constexpr DWORD EV_DSR = 0x0010;
constexpr DWORD EV_RLSD = 0x0020;
constexpr DWORD EV_BREAK = 0x0040;
constexpr DWORD EV_ERR = 0x0080;
constexpr DWORD EV_RING = 0x0100;

struct OVERLAPPED {
  std::uintptr_t Internal = 0;      // the completed call's status (an error code, 0 on success)
  std::uintptr_t InternalHigh = 0;  // bytes transferred, or the event mask of a wait
  DWORD Offset = 0;
  DWORD OffsetHigh = 0;
  HANDLE hEvent = nullptr;
};

// Setting the mask while a wait is pending completes that wait with an empty mask.
BOOL SetCommMask(HANDLE port, DWORD mask);
BOOL GetCommMask(HANDLE port, DWORD* mask);
// Overlapped: returns FALSE with ERROR_IO_PENDING and finishes in
// GetOverlappedResult, which writes the events that happened to *event_mask.
// Receive events are level-triggered: bytes still queued count as an event, so
// nothing queued is left waiting for the next byte to arrive.
BOOL WaitCommEvent(HANDLE port, DWORD* event_mask, OVERLAPPED* overlapped);
BOOL GetOverlappedResult(HANDLE port, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);

// Reads and writes complete before they return (a pending state is never
// reported); the OVERLAPPED record receives their result for GetOverlappedResult.
BOOL ReadFile(HANDLE port, void* buffer, DWORD length, DWORD* read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE port, const void* buffer, DWORD length, DWORD* written,
               OVERLAPPED* overlapped);

constexpr DWORD PURGE_TXABORT = 0x0001;
constexpr DWORD PURGE_RXABORT = 0x0002;
constexpr DWORD PURGE_TXCLEAR = 0x0004;
constexpr DWORD PURGE_RXCLEAR = 0x0008;
BOOL PurgeComm(HANDLE port, DWORD flags);

constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;

struct COMSTAT {
  DWORD fCtsHold : 1 = 0;
  DWORD fDsrHold : 1 = 0;
  DWORD fRlsdHold : 1 = 0;
  DWORD fXoffHold : 1 = 0;
  DWORD fXoffSent : 1 = 0;
  DWORD fEof : 1 = 0;
  DWORD fTxim : 1 = 0;
  DWORD cbInQue = 0;
  DWORD cbOutQue = 0;
};
// Line errors counted by the driver since the last call, and the queue sizes.
BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* stat);

// --- modem lines ------------------------------------------------------------------
constexpr DWORD MS_CTS_ON = 0x0010;
constexpr DWORD MS_DSR_ON = 0x0020;
constexpr DWORD MS_RING_ON = 0x0040;
constexpr DWORD MS_RLSD_ON = 0x0080;

BOOL GetCommModemStatus(HANDLE port, DWORD* status);

// Where a port learns its input modem lines. A serial driver reports them
// through ioctls; a pseudo-terminal has none, so tests give a port lines they
// can move. A source whose ChangeFd() is an eventfd makes line changes wake
// the event wait, which reads the eventfd to clear it and compares the lines.
class ModemLineSource {
 public:
  virtual ~ModemLineSource() = default;
  // MS_* bits of the input lines; false with an errno value when unavailable.
  virtual bool Get(DWORD* status, int* error) = 0;
  // An eventfd counted up after a line changed, or -1 when changes are not signalled.
  virtual int ChangeFd() const = 0;
};
using ModemLineSourceFactory = std::function<std::unique_ptr<ModemLineSource>(int device_fd)>;
// Replaces the source every port opened from now on takes (an empty factory
// restores the driver's lines). Returns the previous factory.
ModemLineSourceFactory SetModemLineSourceFactory(ModemLineSourceFactory factory);
