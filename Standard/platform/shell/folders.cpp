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
  return BelowCommonFolder(CommonAppDataFolder(), kDataSubfolder);
}

CString BelowCommonFolder(const CString& common, const CString& below) {
  const CString base = WithSeparator(common);
  // The program's folder: the first two names below the common folder.
  const int maker_end = below.Find('/');
  const int folder_end = maker_end < 0 ? -1 : below.Find('/', maker_end + 1);
  const CString folder = folder_end < 0 ? below : below.Left(folder_end);
  const std::filesystem::path link((base + folder).str());
  std::error_code ec;
  if (folder.IsEmpty() || !std::filesystem::is_symlink(link, ec)) return base + below;
  std::filesystem::path target = std::filesystem::read_symlink(link, ec);
  if (ec || target.empty()) return base + below;
  if (target.is_relative()) target = link.parent_path() / target;
  std::string resolved = target.lexically_normal().string();
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  return CString(resolved) + (folder_end < 0 ? CString() : below.Mid(folder_end));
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
  for (const char* root : kCommonRoots) {
    int len = static_cast<int>(std::strlen(root));
    if (path.GetLength() >= len && path.Left(len).CompareNoCase(root) == 0) {
      CString below = path.Mid(len);
      below.Replace('\\', '/');
      return BelowCommonFolder(CommonAppDataFolder(), below);
    }
  }
  // Any other drive's root is this system's root.
  if (path.GetLength() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
      path[1] == ':' && path[2] == '\\') {
    path = path.Mid(2);
  }
  path.Replace('\\', '/');
  return path;
}
