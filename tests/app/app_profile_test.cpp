// The profile settings: the recent-file list read from the INI file that
// stands in for the registry key named after the maker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window/winapp.h"
#include "support/temp_dir.h"

namespace {

// ini is written to the profile file exactly as given; recent is the expected list, in order.
struct ProfileCase {
  const char* name;
  const char* ini;  // nullptr: no file
  std::vector<std::string> recent;
};

class RecentFiles : public testing::TestWithParam<ProfileCase> {};

TEST_P(RecentFiles, AtMostFourFromTheirOwnSection) {
  tarvex::test::TempDir config;
  // This must be set before ProfilePath and loading, because the path is <config>/<registry
  // key>/<profile name>.ini. It is unset right after loading so later tests do not see it.
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  CWinApp app;
  app.SetRegistryKey("Halvorik Scale Mfg");
  app.m_pszProfileName = "Tarvex";
  EXPECT_EQ(app.ProfilePath().str(), config.folder() + "Halvorik Scale Mfg/Tarvex.ini");
  if (GetParam().ini) {
    std::filesystem::create_directories(config / "Halvorik Scale Mfg");
    std::ofstream(config / "Halvorik Scale Mfg" / "Tarvex.ini") << GetParam().ini;
  }
  // With four as the limit, FourOfFive keeps File1 to File4 and drops File5. OtherSectionsIgnored
  // reads only the Recent File List section, including its CRLF lines. Entries with an empty value
  // or a name that is not File plus a number give nothing.
  app.LoadStdProfileSettings(4);
  unsetenv("XDG_CONFIG_HOME");
  std::vector<std::string> got;
  for (const CString& f : app.RecentFiles()) got.push_back(f.str());
  EXPECT_EQ(got, GetParam().recent);
}

INSTANTIATE_TEST_SUITE_P(
    App, RecentFiles,
    testing::Values(
        ProfileCase{"NoFile", nullptr, {}},
        ProfileCase{"FourOfFive",
                    "[Recent File List]\nFile1=/a\nFile2=/b\nFile3=/c\nFile4=/d\nFile5=/e\n",
                    {"/a", "/b", "/c", "/d"}},
        ProfileCase{"OtherSectionsIgnored",
                    "[Settings]\nFile1=/x\n[Recent File List]\r\nFile1=/a\r\n[Other]\nFile2=/y\n",
                    {"/a"}},
        ProfileCase{"EmptyAndMalformedEntriesSkipped",
                    "[Recent File List]\nFile1=\nFileX=/q\nFile2=/b\n",
                    {"/b"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
