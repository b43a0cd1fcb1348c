#include "indicator/capdll.h"

#include "app/tessmark_app.h"
#include "platform/core/messagebox.h"
#include "plugin_common/plugin_interface.h"

namespace {

// A name that could reach outside the plug-in folder is refused like a library
// that does not load: the configured name must not choose an arbitrary library.
bool LeavesPluginFolder(const CString& name) {
  return name.Find('/') >= 0 || name.Find("..") >= 0;
}

}  // namespace

CCapDll::CCapDll(const char* name, int instance) : Instance(instance), Name(name) {
  Name.Replace(' ', '_');
  Module = LoadDll(Name);
}

CCapDll::~CCapDll() {
  FreeDll();
}

CString CCapDll::LibraryPath(const char* name) {
  CString path;
  path.Format("%sCapDLLs/Tarvex_%s.so", ProgramFolder.c_str(), name);
  return path;
}

HMODULE CCapDll::LoadDll(const char* name) {
  const CString path = LibraryPath(name);
  HMODULE module = nullptr;
  CString reason = "the name must not leave the CapDLLs folder";
  if (!LeavesPluginFolder(name)) {
    module = LoadLibraryA(path);
    if (module == nullptr) reason = LibraryLoadError();
  }
  if (module == nullptr) {
    CString text;
    text.Format("Error loading DLL [%s]\r\n", path.c_str());
    // The loader's own reason says whether the file is missing or broken.
    text += reason;
    ShowMessageBox(text, "Tarvex", MB_OK | MB_ICONEXCLAMATION);
  }
  return module;
}

void CCapDll::FreeDll() {
  if (Module != nullptr) FreeLibrary(Module);
  Module = nullptr;
}

template <class Proc>
Proc CCapDll::Export(const char* export_name) const {
  return reinterpret_cast<Proc>(GetProcAddress(Module, export_name));
}

int CCapDll::Init(const char* target, const CCaptureSettings* settings, int visible) {
  auto proc = Export<plugin::InitProc>(plugin::InitName);
  return proc ? proc(Instance, target, settings, visible) : 0;
}

int CCapDll::DeInit() {
  auto proc = Export<plugin::DeInitProc>(plugin::DeInitName);
  return proc ? proc(Instance) : 0;
}

int CCapDll::SetVisibleInst() {
  auto proc = Export<plugin::SetVisibleInstProc>(plugin::SetVisibleInstName);
  return proc ? proc(Instance) : 0;
}

BOOL CCapDll::WritePrt(const char** fields, int count) {
  auto proc = Export<plugin::WritePrtProc>(plugin::WritePrtName);
  return proc && proc(Instance, fields, count) != 0 ? TRUE : FALSE;
}

BOOL CCapDll::WriteDbl(const double* values, int count, int extra) {
  auto proc = Export<plugin::WriteDblProc>(plugin::WriteDblName);
  return proc && proc(Instance, values, count, extra) != 0 ? TRUE : FALSE;
}

BOOL CCapDll::WriteTimeDbl(const double* values, int count, int extra) {
  auto proc = Export<plugin::WriteTimeDblProc>(plugin::WriteTimeDblName);
  return proc && proc(Instance, values, count, extra) != 0 ? TRUE : FALSE;
}
