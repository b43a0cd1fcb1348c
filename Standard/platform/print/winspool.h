// The print spooler calls, over CUPS: a printer is a CUPS destination, a raw
// job's bytes go to it unchanged, and the default printer is the CUPS default.
// The server is the one the CUPS client finds (CUPS_SERVER, client.conf, the
// local scheduler). Failures leave a code for GetLastError (core/system_error.h)
// whose text SystemErrorText gives.
#pragma once

#include "../core/system_error.h"
#include "../core/wintypes.h"

struct DOC_INFO_1A {
  char* pDocName;
  char* pOutputFile;
  // NULL or "RAW": the bytes as they are; otherwise the document's MIME type
  // (for instance "application/pdf").
  char* pDatatype;
};

// Opens the destination `name` (it must exist); `defaults` must be NULL. Fails
// with ERROR_INVALID_PRINTER_NAME for a name the server does not know and
// RPC_S_SERVER_UNAVAILABLE when no print server answers.
BOOL OpenPrinterA(const char* name, HANDLE* printer, void* defaults);
// Level 1 only: creates the job. Returns its id, 0 on failure (ERROR_NOT_READY
// for a queue set to reject jobs).
DWORD StartDocPrinterA(HANDLE printer, DWORD level, BYTE* doc_info);
// The server may refuse a job part way, here or at its end: the errno code of
// EFBIG for a job over its size limit, RPC_S_SERVER_UNAVAILABLE when it broke
// the connection.
BOOL WritePrinter(HANDLE printer, const void* bytes, DWORD count, DWORD* written);
// Sends the job on to the printer.
BOOL EndDocPrinter(HANDLE printer);
// Also cancels a job that was started and not ended.
BOOL ClosePrinter(HANDLE printer);

// The default printer's name with its NUL into `buffer`; `*size` is the room on
// entry and what is needed on return. FALSE with ERROR_INSUFFICIENT_BUFFER when
// too small (a NULL buffer asks for the size), ERROR_INVALID_PRINTER_NAME when
// there is no default printer, RPC_S_SERVER_UNAVAILABLE when no print server answers.
BOOL GetDefaultPrinterA(char* buffer, DWORD* size);

constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;

struct PRINTER_INFO_1A {
  DWORD Flags;
  char* pDescription;
  char* pName;
  char* pComment;
};

struct PRINTER_INFO_4A {
  char* pPrinterName;
  char* pServerName;
  DWORD Attributes;
};

// Levels 1 and 4: the destinations in the order CUPS lists them, the records
// first and the strings they point to after them in `buffer`. Asking with too
// small a buffer fails with ERROR_INSUFFICIENT_BUFFER and sets `*needed`.
// With no print server the list is empty (a machine without printers).
BOOL EnumPrintersA(DWORD flags, char* name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                   DWORD* returned);
