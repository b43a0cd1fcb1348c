// tarvex-example-config: writes a data folder that Tarvex can start with, so the
// program can be tried before the setup dialogs exist: the configuration file,
// one settings file per indicator given, and the default device profile.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tessmark_app.h"
#include "platform/core/archive.h"
#include "settings/appconfig.h"
#include "settings/devprofile.h"
#include "settings/indsettings.h"

namespace {

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: tarvex-example-config [--force] DATA_FOLDER INDICATOR...\n"
               "  INDICATOR is serial:PORT (COM1 or a device path such as /dev/pts/3),\n"
               "  tcp:ADDRESS:PORT, or file:PATTERN (a watched path such as /tmp/in/*.DAT).\n"
               "Up to 20 indicators; each opens at start-up.\n"
               "A folder that already holds settings is left alone (exit status 1)\n"
               "unless --force is given: its files are then written over them.\n");
}

// The settings files already in `folder` (ending in "/"), by their names there.
std::vector<std::string> SettingsIn(const std::string& folder) {
  std::vector<std::string> names;
  auto add_when_there = [&](const std::string& name) {
    struct stat st {};
    if (::lstat((folder + name).c_str(), &st) == 0) names.push_back(name);
  };
  add_when_there("Tarvex.DDE_Cfg");
  for (int i = 1; i <= 20; ++i) add_when_there("IND" + std::to_string(i) + ".DDE_Ind");
  std::error_code ec;
  std::vector<std::string> profiles;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "DevProfiles", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 9 && name.compare(name.size() - 9, 9, ".DDE_Prof") == 0)
      profiles.push_back("DevProfiles/" + name);
  }
  std::sort(profiles.begin(), profiles.end());
  names.insert(names.end(), profiles.begin(), profiles.end());
  return names;
}

bool Configure(const std::string& indicator, int index, CIndSettings& ind) {
  ind.Name.Format("Scale %d", index + 1);
  ind.DDETopic.Format("SCALE%d", index + 1);
  ind.ProfileName = "Default";
  // The document's weights are in the "On:" threshold's unit; tarvex-sim weighs in
  // kilograms, so the thresholds say kilograms too.
  ind.OnThreshold = CWtVal(0, UnitKilogram);
  ind.OffThreshold = CWtVal(0, UnitKilogram);
  auto colon = indicator.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = indicator.substr(0, colon), rest = indicator.substr(colon + 1);
  if (kind == "serial" && !rest.empty()) {
    ind.Port = rest.c_str();
  } else if (kind == "tcp") {
    auto port_colon = rest.rfind(':');
    if (port_colon == std::string::npos) return false;
    ind.Port = "TCP/IP";
    ind.IPAddress = rest.substr(0, port_colon).c_str();
    ind.TCPPort = std::atoi(rest.c_str() + port_colon + 1);
    if (ind.TCPPort <= 0 || ind.TCPPort > 65535) return false;
  } else if (kind == "file" && !rest.empty()) {
    ind.Port = "File";
    ind.WatchFile = rest.c_str();
  } else {
    return false;
  }
  return true;
}

bool WriteDefaultProfile() {
  const CString folder = DataFolder + "DevProfiles";
  ::mkdir(folder.c_str(), 0777);
  CDevProfile profile;
  // Print captures between STX and ETX, lines ending in LF, as tarvex-sim sends
  // its tickets: "TICKET n" then "GROSS <weight> <unit>".
  profile.PrintStart = "%02";
  profile.PrintEnd = "%03";
  profile.Delimiters = "%0A";
  profile.Items[0].Flag = 101;
  profile.Items[0].Pos = 8;  // after the STX and "TICKET "
  profile.Items[0].Name = "Ticket";
  profile.Items[1].Flag = 102;
  profile.Items[1].Pos = 6;  // after "GROSS "
  profile.Items[1].Name = "Gross";
  CFile file;
  CFileException error(CFileException::none, 0, "");
  const CString name = folder + "/Default.DDE_Prof";
  if (!file.Open(name.c_str(), CFile::modeCreate | CFile::modeWrite, &error)) {
    std::fprintf(stderr, "cannot write %s\n", error.GetErrorMessage().c_str());
    return false;
  }
  CArchive ar(&file, CArchive::store);
  profile.Serialize(ar);
  ar.Close();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool force = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    if (arg == "--force") {
      force = true;
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "tarvex-example-config: unknown option %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() < 2 || args.size() - 1 > 20) {
    Usage(stderr);
    return 2;
  }
  std::string folder = args[0];
  if (folder.back() != '/') folder += '/';
  const std::vector<std::string> indicators(args.begin() + 1, args.end());
  // Somebody's indicators, database target and server port may be in there.
  const std::vector<std::string> existing = SettingsIn(folder);
  if (!existing.empty() && !force) {
    std::string list;
    for (const std::string& name : existing) list += (list.empty() ? "" : ", ") + name;
    std::fprintf(stderr,
                 "tarvex-example-config: %s already holds settings (%s); nothing was written. "
                 "Give --force to replace them.\n",
                 folder.c_str(), list.c_str());
    return 1;
  }
  ::mkdir(folder.c_str(), 0777);
  DataFolder = folder.c_str();

  CAppConfig config;
  for (int i = 0; i < static_cast<int>(indicators.size()); ++i) {
    CIndSettings ind;
    if (!Configure(indicators[i], i, ind)) {
      std::fprintf(stderr, "not an indicator: %s\n", indicators[i].c_str());
      Usage(stderr);
      return 2;
    }
    if (!ind.Save(i)) return 1;
    config.AutoOpenMask |= 1u << i;
  }
  if (!config.Save() || !WriteDefaultProfile()) return 1;
  std::printf("%s: %d indicator(s) configured\n", folder.c_str(),
              static_cast<int>(indicators.size()));
  return 0;
}
