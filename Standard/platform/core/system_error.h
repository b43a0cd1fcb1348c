// Last-error codes and every text made from a system error.
//
// A failing call leaves its code for GetLastError. System failures carry their
// errno value marked with the application bit (bit 29), which no Windows code
// sets, so errno 6 is never read as ERROR_INVALID_HANDLE; the few Windows codes
// that callers compare against (below) keep their numbers. Texts of errno
// values are the system's own, in the user's language.
#pragma once

#include "cstring.h"
#include "hresult.h"
#include "wintypes.h"

// --- last error ----------------------------------------------------------------
DWORD GetLastError();
void SetLastError(DWORD code);

constexpr DWORD ERRNO_CODE_BIT = 0x20000000;
// The last-error code that carries a system errno value.
constexpr DWORD ErrorFromErrno(int error) {
  return ERRNO_CODE_BIT | static_cast<DWORD>(error);
}

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_DEVICE_REMOVED = 1617;
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;
constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;

// The errno a plain-file open reports when a pipe, a device or a socket stands
// under the name. No system call sets it: the system's own words for what such
// an open meets ("No such device or address" for a pipe without a reader)
// would send the user looking for hardware.
constexpr int kErrnoNotPlainFile = 0x1000;

// --- texts ---------------------------------------------------------------------
// The system's message for an errno value (kErrnoNotPlainFile says so itself).
CString ErrnoText(int error);
// The text of a last-error code: ErrnoText for a system failure, the Windows
// code's text for the codes above, "System error N." for any other.
CString SystemErrorText(DWORD code);
// The system's text for a result code; empty when it has none.
CString ResultCodeText(HRESULT code);

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr DWORD MAKELANGID(WORD primary, WORD sub) {
  return static_cast<DWORD>((static_cast<WORD>(sub) << 10) | primary);
}

// SystemErrorText into a buffer (FROM_SYSTEM only; inserts are never
// expanded). Returns the length written, 0 when the buffer is too small.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD message_id, DWORD language_id,
                     char* buffer, DWORD size, void* arguments);
