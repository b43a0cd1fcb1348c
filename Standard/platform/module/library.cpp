#include "library.h"

#include <dlfcn.h>

namespace {
// The loader keeps its message only until the next loader call on the thread;
// it is copied here at once so a later lookup cannot wipe it.
thread_local CString last_load_error;
}  // namespace

HMODULE LoadLibraryA(const char* path) {
  if (path == nullptr || *path == '\0') {
    last_load_error = "no library name";
    return nullptr;
  }
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    last_load_error = reason ? reason : "unknown loader error";
  }
  return module;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  dlerror();
  void* address = dlsym(module, name);
  // A data pointer and a function pointer have one size on every target we build for.
  return reinterpret_cast<FARPROC>(address);
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) return FALSE;
  return dlclose(module) == 0 ? TRUE : FALSE;
}

CString LibraryLoadError() {
  return last_load_error;
}
