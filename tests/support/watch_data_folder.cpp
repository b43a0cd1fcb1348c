#include "support/watch_data_folder.h"

#include <filesystem>

#include "app/tessmark_app.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "settings/appconfig.h"

namespace tarvex::test {

namespace {

bool Write(CDevProfile& profile, const std::vector<CIndSettings>& indicators) {
  CAppConfig config;
  config.AutoOpenMask = (1u << indicators.size()) - 1;
  if (!config.Save()) return false;
  CFile file;
  if (!file.Open(CDevProfile::FileName("Generic"), CFile::modeCreate | CFile::modeWrite)) {
    return false;
  }
  CArchive ar(&file, CArchive::store);
  profile.Serialize(ar);
  ar.Close();
  file.Close();
  for (size_t i = 0; i < indicators.size(); ++i) {
    CIndSettings ind = indicators[i];
    ind.ProfileName = "Generic";
    if (!ind.Save(static_cast<int>(i))) return false;
  }
  return true;
}

}  // namespace

bool WriteDataFolder(const std::string& data, CDevProfile& profile,
                     const std::vector<CIndSettings>& indicators) {
  std::filesystem::create_directories(data + "DevProfiles");
  CString previous = DataFolder;
  DataFolder = data.c_str();
  bool written = Write(profile, indicators);
  DataFolder = previous;
  return written;
}

bool WriteWatchDataFolder(const std::string& data, const std::string& drop, int count) {
  std::vector<CIndSettings> indicators(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    CIndSettings& ind = indicators[static_cast<size_t>(i)];
    ind.Name.Format("Scale %d", i + 1);
    ind.Port = "File";
    ind.WatchFile.Format("%sscale%d/*.DAT", drop.c_str(), i + 1);
    std::filesystem::create_directories(drop + "scale" + std::to_string(i + 1));
    ind.DDETopic.Format("SCALE%d", i + 1);
  }
  CDevProfile profile;
  return WriteDataFolder(data, profile, indicators);
}

}  // namespace tarvex::test
