#include "folders.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

CString VersionedDataFolder() {
  return CommonAppDataFolder() + kDataSubfolder;
}

CString UserConfigFolder() {
  if (const char* dir = NonEmptyEnv("XDG_CONFIG_HOME")) return WithSeparator(dir);
  if (const char* home = NonEmptyEnv("HOME")) return WithSeparator(home) + ".config/";
  return "/etc/xdg/";
}

CString GetModuleFileNameA() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? CString() : CString(exe.string());
}

CString MapFixedPath(const char* windows_path) {
  static constexpr const char* kCommonRoots[] = {
      "C:\\ProgramData\\",
      "C:\\Documents and Settings\\All Users\\Application Data\\",
  };
  CString path = windows_path ? windows_path : "";
  bool common = false;
  for (const char* root : kCommonRoots) {
    int len = static_cast<int>(std::strlen(root));
    if (path.GetLength() >= len && path.Left(len).CompareNoCase(root) == 0) {
      path = CommonAppDataFolder() + path.Mid(len);
      common = true;
      break;
    }
  }
  // Any other drive's root is this system's root.
  if (!common && path.GetLength() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
      path[1] == ':' && path[2] == '\\') {
    path = path.Mid(2);
  }
  path.Replace('\\', '/');
  return path;
}
