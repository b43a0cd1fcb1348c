// tarvex-example-config: writes a data folder that Tarvex can start with, so the
// program can be tried before the setup dialogs exist: the configuration file,
// one settings file per indicator given, and the default device profile.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/tessmark_app.h"
#include "platform/core/archive.h"
#include "settings/appconfig.h"
#include "settings/devprofile.h"
#include "settings/indsettings.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: tarvex-example-config DATA_FOLDER INDICATOR...\n"
               "  INDICATOR is serial:PORT (COM1 or a device path such as /dev/pts/3),\n"
               "  tcp:ADDRESS:PORT, or file:PATTERN (a watched path such as /tmp/in/*.DAT).\n"
               "Up to 20 indicators; each opens at start-up.\n");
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
  if (argc < 3 || argc - 2 > 20) {
    Usage();
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  ::mkdir(folder.c_str(), 0777);
  DataFolder = folder.c_str();

  CAppConfig config;
  for (int i = 0; i + 2 < argc; ++i) {
    CIndSettings ind;
    if (!Configure(argv[i + 2], i, ind)) {
      std::fprintf(stderr, "not an indicator: %s\n", argv[i + 2]);
      Usage();
      return 2;
    }
    if (!ind.Save(i)) return 1;
    config.AutoOpenMask |= 1u << i;
  }
  if (!config.Save() || !WriteDefaultProfile()) return 1;
  std::printf("%s: %d indicator(s) configured\n", folder.c_str(), argc - 2);
  return 0;
}
