#include "folders.h"

#include <cstdlib>

namespace {

CString WithSeparator(CString folder) {
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/') folder += '/';
  return folder;
}

const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

}  // namespace

CString CommonAppDataFolder() {
  if (const char* dir = NonEmptyEnv("TARVEX_COMMON_APPDATA")) return WithSeparator(dir);
  if (const char* dir = NonEmptyEnv("XDG_DATA_HOME")) return WithSeparator(dir);
  if (const char* home = NonEmptyEnv("HOME")) return WithSeparator(home) + ".local/share/";
  return "/var/lib/";
}
