// tarvex-example-config: writes a data folder that Tarvex can start with, so the
// program can be tried before the setup dialogs exist: the configuration file,
// one settings file per indicator given, and the default device profile.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tessmark_app.h"
#include "platform/core/archive.h"
#include "settings/appconfig.h"
#include "settings/devprofile.h"
#include "settings/indsettings.h"
#include "settings/settings_file.h"

namespace {

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: tarvex-example-config [--force] DATA_FOLDER INDICATOR... "
               "[--client-line N:TEMPLATE]...\n"
               "  INDICATOR is serial:PORT (COM1 or a device path such as /dev/pts/3),\n"
               "  tcp:HOST:PORT, or file:PATTERN (a watched path such as /tmp/in/*.DAT).\n"
               "Up to 20 indicators; each opens at start-up.\n"
               "--client-line N:TEMPLATE turns on the network server's client line of the\n"
               "  Nth indicator given: every second its weight goes to the server's clients\n"
               "  as TEMPLATE makes it (%%d date, %%t time, %%g weight, %%i \"1\", ...).\n"
               "A folder that already holds settings is left alone (exit status 1)\n"
               "unless --force is given: its files are then written over them.\n"
               "Every argument is checked before anything is written (exit status 2).\n");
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

// Whether `text` is a number of 1 to `most_digits` digits, then left in `value`.
bool IsNumber(const std::string& text, std::size_t most_digits, int& value) {
  if (text.empty() || text.size() > most_digits ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoi(text);
  return true;
}

// Whether `text` is a TCP port number (1 to 65535), then left in `port`.
bool IsPort(const std::string& text, int& port) {
  return IsNumber(text, 5, port) && port > 0 && port <= 65535;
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
    if (port_colon == std::string::npos || port_colon == 0) return false;
    ind.Port = "TCP/IP";
    ind.IPAddress = rest.substr(0, port_colon).c_str();
    int port = 0;
    if (!IsPort(rest.substr(port_colon + 1), port)) return false;
    ind.TCPPort = port;
  } else if (kind == "file" && !rest.empty()) {
    ind.Port = "File";
    ind.WatchFile = rest.c_str();
  } else {
    return false;
  }
  return true;
}

// Sets the client line "N:TEMPLATE" names among `indicators`; what is wrong
// with it otherwise.
std::string SetClientLine(const std::string& value, std::vector<CIndSettings>& indicators) {
  const auto colon = value.find(':');
  const std::string number = value.substr(0, colon);
  int n = 0;
  if (colon == std::string::npos || !IsNumber(number, 2, n))
    return "--client-line takes N:TEMPLATE, not \"" + value + "\"";
  if (n < 1 || n > static_cast<int>(indicators.size()))
    return "--client-line " + number + ": there is no indicator " + number + " among the " +
           std::to_string(indicators.size()) + " given";
  if (colon + 1 == value.size()) return "--client-line " + number + ": the template is empty";
  CIndSettings& ind = indicators[static_cast<size_t>(n - 1)];
  ind.ClientLineOn = 1;
  ind.ClientLineTemplate = value.substr(colon + 1).c_str();
  // The client line goes out at each timed weight: every second.
  ind.OutputFlags |= CIndSettings::OutputTimed;
  ind.TimedCount = 1;
  ind.TimedUnit = 1;
  return {};
}

bool WriteDefaultProfile() {
  ::mkdir((DataFolder + "DevProfiles").c_str(), 0777);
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
  // As the program stores its settings: a new file renamed over the old one,
  // so a link there is replaced, never written through.
  const auto result = StoreSettingsFile(CDevProfile::FileName("Default"),
                                        [&profile](CArchive& ar) { profile.Serialize(ar); });
  if (result.step == SettingsFileResult::Done) return true;
  std::fprintf(stderr, "tarvex-example-config: cannot write %s: %s\n",
               result.error.m_strFileName.c_str(), result.error.Reason().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool force = false;
  std::vector<std::string> args, client_lines;
  auto wrong = [](const std::string& why) {
    std::fprintf(stderr, "tarvex-example-config: %s; nothing was written\n", why.c_str());
    Usage(stderr);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    if (arg == "--force") {
      force = true;
    } else if (arg == "--client-line") {
      if (i + 1 >= argc) return wrong("--client-line needs N:TEMPLATE");
      client_lines.push_back(argv[++i]);
    } else if (arg.rfind("--", 0) == 0) {
      return wrong("unknown option " + arg);
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() < 2 || args.size() - 1 > 20) {
    Usage(stderr);
    return 2;
  }
  // An empty name would make the folder "/".
  if (args[0].empty()) return wrong("the data folder's name is empty");
  std::string folder = args[0];
  if (folder.back() != '/') folder += '/';
  // Every argument is checked before anything is written: a wrong one leaves
  // the folder as it was, whatever --force says.
  std::vector<CIndSettings> indicators(args.size() - 1);
  for (size_t i = 0; i < indicators.size(); ++i) {
    if (!Configure(args[i + 1], static_cast<int>(i), indicators[i]))
      return wrong("not an indicator: " + args[i + 1]);
  }
  for (const std::string& line : client_lines) {
    if (const std::string why = SetClientLine(line, indicators); !why.empty()) return wrong(why);
  }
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
  // A fresh account has none of the folders the program looks in yet.
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) {
    std::fprintf(stderr, "tarvex-example-config: cannot make the folder %s: %s\n", folder.c_str(),
                 made.message().c_str());
    return 1;
  }
  DataFolder = folder.c_str();

  CAppConfig config;
  for (int i = 0; i < static_cast<int>(indicators.size()); ++i) {
    if (!indicators[static_cast<size_t>(i)].Save(i)) return 1;
    config.AutoOpenMask |= 1u << i;
  }
  if (!config.Save() || !WriteDefaultProfile()) return 1;
  std::printf("%s: %d indicator(s) configured\n", folder.c_str(),
              static_cast<int>(indicators.size()));
  return 0;
}
