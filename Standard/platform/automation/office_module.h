// The spreadsheet server lives in a module of its own (CapDLLs/office_server.so),
// the only code linked with the office's libraries. The plug-ins load it when
// they first start an application, so a machine without the office still loads
// them and is told why no application starts.
#pragma once

#include <cstddef>

#include "dispatch.h"
#include "office_windows.h"

// How a start that failed is said, before its reason.
constexpr const char kOfficeCannotStart[] =
    "the spreadsheet application (LibreOffice Calc) is not installed or cannot start: ";

// What the module offers, as one table (its only export, TarvexOfficeModule).
struct OfficeModule {
  // Builds the Application object and starts its office; a failure says why.
  HRESULT (*create_application)(LPDISPATCH* out, CString* why);
  // The office windows of office_windows.h, served by the module.
  HWND (*find_window)(const char* class_name, const char* title);
  BOOL (*is_window)(HWND wnd);
  DWORD (*window_process)(HWND wnd, DWORD* process_id);
  BOOL (*post_message)(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  size_t (*known_windows)();
};

extern "C" {
using OfficeModuleProc = const OfficeModule* (*)();
}
constexpr const char kOfficeModuleExport[] = "TarvexOfficeModule";
// Not of the plug-ins' form "Tarvex_*.so": the "Storage:" list shows those.
constexpr const char kOfficeModuleFile[] = "office_server.so";

// The module's table, loaded now when it is not yet; NULL with the loader's
// reason in *why when it cannot load (the office's libraries missing).
const OfficeModule* LoadOfficeModule(CString* why);
