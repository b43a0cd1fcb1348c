#include "printer_names.h"

#include "platform/print/winspool.h"

bool ListPrinters(std::vector<CString>* names, bool* has_default) {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD returned = 0;
  std::vector<BYTE> buffer;
  // Asked first for the room it needs; with no printers that first answer is the list.
  if (!EnumPrintersA(flags, nullptr, 4, nullptr, 0, &needed, &returned)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buffer.resize(needed);
    if (!EnumPrintersA(flags, nullptr, 4, buffer.data(), needed, &needed, &returned)) return false;
  }
  names->clear();
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) names->emplace_back(printers[i].pPrinterName);
  DWORD length = 0;
  GetDefaultPrinterA(nullptr, &length);
  *has_default = length != 0;
  return true;
}
