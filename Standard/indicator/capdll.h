// The binding of one loaded output plug-in: its library and the instance number
// passed first to every export. Shared by the documents that write through it.
#pragma once

#include "platform/core/cstring.h"
#include "platform/module/library.h"
#include "settings/capturesettings.h"

class CCapDll {
 public:
  // Loads "CapDLLs/Tarvex_<name>.so" of the program folder, blanks in the name
  // turned into "_"; a failure is shown in a message box and leaves Module NULL.
  CCapDll(const char* name, int instance);
  ~CCapDll();
  CCapDll(const CCapDll&) = delete;
  CCapDll& operator=(const CCapDll&) = delete;

  // Each call finds its export at the time of the call; without the library
  // or the export it does nothing and returns 0.
  int Init(const char* target, const CCaptureSettings* settings, int visible);
  int DeInit();
  int SetVisibleInst();
  // TRUE when the plug-in answered non-zero.
  BOOL WritePrt(const char** fields, int count);
  BOOL WriteDbl(const double* values, int count, int extra);
  BOOL WriteTimeDbl(const double* values, int count, int extra);

  // The library's full path for a plug-in name as configured.
  static CString LibraryPath(const char* name);

  HMODULE Module = nullptr;
  int Instance = 0;
  // The documents holding the binding.
  int RefCount = 0;
  CString Name;

 private:
  HMODULE LoadDll(const char* name);
  void FreeDll();
  template <class Proc>
  Proc Export(const char* export_name) const;
};
