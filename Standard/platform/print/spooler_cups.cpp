// The spooler calls over the CUPS client library.
#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "winspool.h"

namespace {

// One open printer, and its job while one is started.
struct PrinterHandle {
  std::string name;
  int job = 0;
  bool document_open = false;
};

// The printers open now, so a stale or foreign handle is refused, never followed.
std::mutex open_lock;
std::set<const void*>& OpenPrinters() {
  static std::set<const void*> open;
  return open;
}

PrinterHandle* PrinterOf(HANDLE handle) {
  std::lock_guard lock(open_lock);
  return OpenPrinters().count(handle) ? static_cast<PrinterHandle*>(handle) : nullptr;
}

// The spooler code for what CUPS reported last.
DWORD CodeOfLastCupsError() {
  switch (cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      return ERROR_INVALID_PRINTER_NAME;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
      return ERROR_ACCESS_DENIED;
    // The server refused the job part way for its size (CUPS reports HTTP 413
    // as the second).
    case IPP_STATUS_ERROR_REQUEST_ENTITY:
    case IPP_STATUS_ERROR_REQUEST_VALUE:
      return ErrorFromErrno(EFBIG);
    // A queue an administrator set to reject jobs.
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
      return ERROR_NOT_READY;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
      return RPC_S_SERVER_UNAVAILABLE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Why a printer was not found: CUPS says "not found" also when no server
// answered, so the server is asked for once more.
DWORD MissingPrinterCode() {
  http_t* http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (http == nullptr) return RPC_S_SERVER_UNAVAILABLE;
  httpClose(http);
  return ERROR_INVALID_PRINTER_NAME;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

struct Destinations {
  Destinations() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
  ~Destinations() { cupsFreeDests(count, dests); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;
  int count = 0;
  cups_dest_t* dests = nullptr;
};

}  // namespace

BOOL OpenPrinterA(const char* name, HANDLE* printer, void* defaults) {
  if (printer == nullptr || defaults != nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *printer = nullptr;
  if (name == nullptr || *name == '\0') return Fail(MissingPrinterCode());
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
  if (dest == nullptr) return Fail(MissingPrinterCode());
  cupsFreeDests(1, dest);
  auto* handle = new PrinterHandle;
  handle->name = name;
  {
    std::lock_guard lock(open_lock);
    OpenPrinters().insert(handle);
  }
  *printer = handle;
  return TRUE;
}

DWORD StartDocPrinterA(HANDLE printer, DWORD level, BYTE* doc_info) {
  PrinterHandle* p = PrinterOf(printer);
  if (p == nullptr || level != 1 || doc_info == nullptr || p->job != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto* info = reinterpret_cast<const DOC_INFO_1A*>(doc_info);
  const char* title = info->pDocName ? info->pDocName : "";
  const char* format = CUPS_FORMAT_RAW;
  if (info->pDatatype != nullptr && std::strcmp(info->pDatatype, "RAW") != 0) {
    format = info->pDatatype;
  }
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, p->name.c_str(), title, 0, nullptr);
  if (job == 0) {
    SetLastError(CodeOfLastCupsError());
    return 0;
  }
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, p->name.c_str(), job, title, format, 1) !=
      HTTP_STATUS_CONTINUE) {
    SetLastError(CodeOfLastCupsError());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, p->name.c_str(), job, 0);
    return 0;
  }
  p->job = job;
  p->document_open = true;
  return static_cast<DWORD>(job);
}

BOOL WritePrinter(HANDLE printer, const void* bytes, DWORD count, DWORD* written) {
  if (written) *written = 0;
  PrinterHandle* p = PrinterOf(printer);
  if (p == nullptr || !p->document_open) return Fail(ERROR_INVALID_HANDLE);
  if (count == 0) return TRUE;
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, static_cast<const char*>(bytes), count) !=
      HTTP_STATUS_CONTINUE) {
    return Fail(CodeOfLastCupsError());
  }
  if (written) *written = count;
  return TRUE;
}

BOOL EndDocPrinter(HANDLE printer) {
  PrinterHandle* p = PrinterOf(printer);
  if (p == nullptr || !p->document_open) return Fail(ERROR_INVALID_HANDLE);
  p->document_open = false;
  const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, p->name.c_str());
  p->job = 0;
  if (status > IPP_STATUS_OK_CONFLICTING) return Fail(CodeOfLastCupsError());
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  PrinterHandle* p = PrinterOf(printer);
  if (p == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (p->document_open) {
    // A job left half-written would print a torn ticket: it goes.
    cupsFinishDocument(CUPS_HTTP_DEFAULT, p->name.c_str());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, p->name.c_str(), p->job, 0);
  }
  {
    std::lock_guard lock(open_lock);
    OpenPrinters().erase(p);
  }
  delete p;
  return TRUE;
}

BOOL GetDefaultPrinterA(char* buffer, DWORD* size) {
  if (size == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (dest == nullptr) return Fail(MissingPrinterCode());
  const std::string name = dest->name;
  cupsFreeDests(1, dest);
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, name.c_str(), needed);
  *size = needed;
  return TRUE;
}

BOOL EnumPrintersA(DWORD flags, char* name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                   DWORD* returned) {
  if (needed == nullptr || returned == nullptr || (level != 1 && level != 4) ||
      (name != nullptr && *name != '\0') ||
      !(flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS))) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *returned = 0;
  Destinations list;
  // Only printers: a destination's instances ("printer/copy") are settings, not printers.
  std::vector<const char*> names;
  for (int i = 0; i < list.count; ++i) {
    if (list.dests[i].instance == nullptr) names.push_back(list.dests[i].name);
  }
  const size_t record = level == 1 ? sizeof(PRINTER_INFO_1A) : sizeof(PRINTER_INFO_4A);
  size_t total = record * names.size();
  for (const char* n : names) total += std::strlen(n) + 1;
  *needed = static_cast<DWORD>(total);
  if (total > 0 && (buffer == nullptr || size < total)) return Fail(ERROR_INSUFFICIENT_BUFFER);

  char* strings = reinterpret_cast<char*>(buffer) + record * names.size();
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t length = std::strlen(names[i]) + 1;
    std::memcpy(strings, names[i], length);
    if (level == 1) {
      auto* info = reinterpret_cast<PRINTER_INFO_1A*>(buffer) + i;
      *info = PRINTER_INFO_1A{0, strings, strings, nullptr};
    } else {
      auto* info = reinterpret_cast<PRINTER_INFO_4A*>(buffer) + i;
      *info = PRINTER_INFO_4A{strings, nullptr, 0};
    }
    strings += length;
  }
  *returned = static_cast<DWORD>(names.size());
  return TRUE;
}
