#include "system_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

thread_local DWORD last_error = 0;

struct CodeText {
  std::uint32_t code;
  const char* text;
};

template <std::size_t N>
const char* FindText(const CodeText (&table)[N], std::uint32_t code) {
  for (const CodeText& entry : table) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

// Texts for the Windows codes the platform layer sets itself.
constexpr CodeText kWindowsErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_ALREADY_EXISTS, "The object already exists."},
    {ERROR_OPERATION_ABORTED, "The operation was aborted."},
    {ERROR_IO_INCOMPLETE, "The operation has not completed yet."},
    {ERROR_IO_PENDING, "The operation is in progress."},
    {ERROR_DEVICE_REMOVED, "The device has been removed."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {RPC_S_SERVER_UNAVAILABLE, "The print server is unavailable."},
    {ERROR_INVALID_PRINTER_NAME, "The printer name is invalid."},
};

// Result codes whose texts are not those of a Windows code.
constexpr CodeText kResultTexts[] = {
    {static_cast<std::uint32_t>(E_FAIL), "Unspecified error"},
    {static_cast<std::uint32_t>(E_OUTOFMEMORY), "Ran out of memory"},
};
// A result code that wraps a Windows code in its low 16 bits.
constexpr std::uint32_t kFacilityWin32Mask = 0xFFFF0000u;
constexpr std::uint32_t kFacilityWin32 = 0x80070000u;

}  // namespace

DWORD GetLastError() {
  return last_error;
}
void SetLastError(DWORD code) {
  last_error = code;
}

CString ErrnoText(int error) {
  if (error == kErrnoNotPlainFile) return "it is no plain file";
  // strerror's buffer is shared between threads; this one is not.
  char buffer[256];
  return CString(strerror_r(error, buffer, sizeof buffer));
}

CString SystemErrorText(DWORD code) {
  if (code & ERRNO_CODE_BIT) return ErrnoText(static_cast<int>(code & ~ERRNO_CODE_BIT));
  if (const char* text = FindText(kWindowsErrorTexts, code)) return text;
  CString text;
  text.Format("System error %lu.", static_cast<unsigned long>(code));
  return text;
}

CString ResultCodeText(HRESULT code) {
  const auto bits = static_cast<std::uint32_t>(code);
  const char* text = FindText(kResultTexts, bits);
  if (!text && code == S_OK) text = FindText(kWindowsErrorTexts, ERROR_SUCCESS);
  if (!text && (bits & kFacilityWin32Mask) == kFacilityWin32)
    text = FindText(kWindowsErrorTexts, bits & ~kFacilityWin32Mask);
  return text ? CString(text) : CString();
}

DWORD FormatMessageA(DWORD flags, const void*, DWORD message_id, DWORD, char* buffer, DWORD size,
                     void*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || buffer == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int n = std::snprintf(buffer, size, "%s", SystemErrorText(message_id).c_str());
  if (n < 0 || static_cast<DWORD>(n) >= size) {
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<DWORD>(n);
}
