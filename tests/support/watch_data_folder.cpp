#include "support/watch_data_folder.h"

#include <filesystem>

#include "app/tessmark_app.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "settings/appconfig.h"
#include "settings/devprofile.h"
#include "settings/indsettings.h"

namespace tarvex::test {

namespace {

bool Write(const std::string& data, const std::string& drop, int count) {
  CAppConfig config;
  config.AutoOpenMask = (1u << count) - 1;
  if (!config.Save()) return false;
  CDevProfile profile;
  CFile file;
  if (!file.Open(CDevProfile::FileName("Generic"), CFile::modeCreate | CFile::modeWrite)) {
    return false;
  }
  CArchive ar(&file, CArchive::store);
  profile.Serialize(ar);
  ar.Close();
  file.Close();
  for (int i = 0; i < count; ++i) {
    CIndSettings ind;
    ind.Name.Format("Scale %d", i + 1);
    ind.Port = "File";
    ind.WatchFile.Format("%sscale%d/*.DAT", drop.c_str(), i + 1);
    std::filesystem::create_directories(drop + "scale" + std::to_string(i + 1));
    ind.ProfileName = "Generic";
    ind.DDETopic.Format("SCALE%d", i + 1);
    if (!ind.Save(i)) return false;
  }
  return true;
}

}  // namespace

bool WriteWatchDataFolder(const std::string& data, const std::string& drop, int count) {
  std::filesystem::create_directories(data + "DevProfiles");
  CString previous = DataFolder;
  DataFolder = data.c_str();
  bool written = Write(data, drop, count);
  DataFolder = previous;
  return written;
}

}  // namespace tarvex::test
