// Loading a shared library by path and finding its functions by name.
#pragma once

#include "../core/cstring.h"
#include "../core/wintypes.h"

// The handle of a loaded library; NULL when none.
using HMODULE = void*;
// An exported function as found; the caller casts it to the type it calls.
using FARPROC = void (*)();

// Loads the library at `path` with every symbol bound now and none of them
// offered to libraries loaded later. NULL on failure; LibraryLoadError() then says why.
HMODULE LoadLibraryA(const char* path);
// The export `name` of `module`, or NULL when the module is NULL or has no such export.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Drops one load of `module`; the library leaves the process with its last load.
BOOL FreeLibrary(HMODULE module);
// The loader's reason for this thread's last failed LoadLibraryA ("" when none).
CString LibraryLoadError();
