// An entry the program's executable exports for the plug-ins it loads (link
// option TARVEX_PROGRAM_EXPORTS in CMake). A plug-in keeps its own private copy
// of the platform layer, so the entry found by name is the program's.
#pragma once

#include <dlfcn.h>

// The loading program's entry `name`; nullptr in the program itself (the one
// found is `own`) and when another host loaded the plug-in.
template <class Entry>
Entry* LoadingProgramEntry(const char* name, Entry* own) {
  auto* found = reinterpret_cast<Entry*>(dlsym(RTLD_DEFAULT, name));
  return found == own ? nullptr : found;
}
