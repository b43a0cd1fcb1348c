// What start-up needs without a window: where the program and its data
// live, and how a running copy answers the knock of a second one.
#include <filesystem>
#include <string>
#include <system_error>

#include "../platform/shell/folders.h"
#include "tessmark_app.h"

namespace {

constexpr const char* kConfigFile = "Tarvex.DDE_Cfg";
// Installed, the program file is <prefix>/bin/tarvex and the files it reads
// beside itself (CapDLLs/, Sounds/, the user guide) are in <prefix>/lib/tarvex/,
// so a prefix moved elsewhere keeps working.
constexpr const char* kBinFolder = "/bin/";
constexpr const char* kInstalledFilesFolder = "lib/tarvex/";

bool HoldsConfig(const CString& folder) {
  std::error_code ec;
  return std::filesystem::exists((folder + kConfigFile).c_str(), ec);
}

CString WithSeparator(CString folder) {
  if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/') folder += '/';
  return folder;
}

}  // namespace

CString ProgramFolderOf(const char* module_file_name) {
  CString module = module_file_name ? module_file_name : "";
  // Cut at the last separator, searching down to the second character.
  for (int i = module.GetLength() - 1; i >= 1; --i) {
    if (module[i] == '/') {
      module = module.Left(i);
      break;
    }
  }
  const CString folder = WithSeparator(module);
  const int bin_len = static_cast<int>(std::char_traits<char>::length(kBinFolder));
  if (folder.GetLength() >= bin_len && folder.Right(bin_len) == kBinFolder) {
    const CString installed = folder.Left(folder.GetLength() - bin_len + 1) + kInstalledFilesFolder;
    std::error_code ec;
    if (std::filesystem::is_directory(installed.c_str(), ec)) return installed;
  }
  return folder;
}

CString ChooseDataFolder(const CString& program_folder, const CString& common_appdata) {
  const CString common = WithSeparator(common_appdata);
  const CString versioned = BelowCommonFolder(common, kDataSubfolder);
  const CString candidates[] = {WithSeparator(program_folder), versioned,
                                BelowCommonFolder(common, "Halvorik Scale Mfg/Tarvex/")};
  for (const CString& folder : candidates) {
    if (HoldsConfig(folder)) return folder;
  }
  // Without a configuration anywhere the data goes where setup will save it,
  // never to the file-system root.
  std::error_code ec;
  std::filesystem::create_directories(versioned.c_str(), ec);
  return versioned;
}

BOOL FindRunningInstanceProc(HWND wnd, LPARAM) {
  const int want = AppName.GetLength() + 1;
  std::string title(static_cast<size_t>(want) + 1, '\0');
  int got = GetWindowTextA(wnd, title.data(), want + 1);
  if (got == want && CString(title.c_str()) == AppName + " ") {
    wnd->ShowWindow(SW_SHOWNORMAL);
    SetForegroundWindow(wnd);
  }
  return TRUE;
}
