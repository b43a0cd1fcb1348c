#include "printer_names.h"

#include "platform/print/winspool.h"

bool ListPrinters(std::vector<CString>* names, bool* has_default) {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD returned = 0;
  // The first call asks how much room the names take.
  if (!EnumPrintersA(flags, nullptr, 4, nullptr, 0, &needed, &returned) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return false;
  }
  std::vector<BYTE> buffer(needed);
  if (needed > 0 && !EnumPrintersA(flags, nullptr, 4, buffer.data(), needed, &needed, &returned)) {
    return false;
  }
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) names->push_back(printers[i].pPrinterName);
  DWORD length = 0;
  GetDefaultPrinterA(nullptr, &length);
  *has_default = GetLastError() == ERROR_INSUFFICIENT_BUFFER && length > 0;
  return true;
}
