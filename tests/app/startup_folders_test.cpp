// Where start-up finds the program and its data: the first folder holding the
// configuration, in the fixed order, and the mapping of fixed Windows folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/tessmark_app.h"
#include "platform/shell/folders.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Bit values, so one int can name several folders at once.
enum Where { Program = 1, Versioned = 2, Plain = 4 };

struct FolderCase {
  const char* name;
  int holding;  // Where bits: folders that hold "Tarvex.DDE_Cfg"
  // The folder ChooseDataFolder is expected to return for this case.
  Where chosen;
};

class DataFolderChoice : public testing::TestWithParam<FolderCase> {};

TEST_P(DataFolderChoice, TheFirstFolderHoldingTheConfigurationWins) {
  tarvex::test::TempDir root;
  // Folder layout under the temp root: the program's bin/, then the versioned and plain folders
  // under common/Halvorik Scale Mfg/.
  const std::string program = root.folder() + "bin/";
  const std::string common = root.folder() + "common/";
  const std::string versioned = common + "Halvorik Scale Mfg/Tarvex_2_30/";
  const std::string plain = common + "Halvorik Scale Mfg/Tarvex/";
  const std::pair<Where, std::string> folders[] = {
      {Program, program}, {Versioned, versioned}, {Plain, plain}};
  // The program folder always exists. The other two are created only when they hold the
  // configuration, so an absent folder cannot be chosen by accident.
  fs::create_directories(program);
  for (const auto& [where, folder] : folders) {
    if (GetParam().holding & where) {
      fs::create_directories(folder);
      std::ofstream(folder + "Tarvex.DDE_Cfg") << "x";
    }
  }
  // The expected path is the one folder whose Where equals the case's choice.
  std::string expected;
  for (const auto& [where, folder] : folders) {
    if (where == GetParam().chosen) expected = folder;
  }
  CString chosen = ChooseDataFolder(program.c_str(), common.c_str());
  EXPECT_EQ(chosen.str(), expected);
  // Even when no folder held the configuration, the chosen folder must exist afterwards.
  EXPECT_TRUE(fs::is_directory(chosen.c_str())) << "the data folder exists after the choice";
}

// The search order is program folder, then versioned, then plain. Without any configuration the
// versioned folder is chosen and created.
INSTANTIATE_TEST_SUITE_P(
    Startup, DataFolderChoice,
    testing::Values(FolderCase{"ProgramFolderOnly", Program, Program},
                    FolderCase{"ProgramBeatsBoth", Program | Versioned | Plain, Program},
                    FolderCase{"VersionedBeatsPlain", Versioned | Plain, Versioned},
                    FolderCase{"PlainOnly", Plain, Plain},
                    FolderCase{"VersionedOnly", Versioned, Versioned},
                    // Nowhere: the versioned folder is made, never the root.
                    FolderCase{"NowhereMakesTheVersionedFolder", 0, Versioned}),
    [](const auto& info) { return std::string(info.param.name); });

// root.path() has no trailing separator, while root.folder() has one. A common folder that does
// not exist leaves only the program folder able to win.
TEST(DataFolderChoice, AFolderGivenWithoutItsSeparatorStillEndsInOne) {
  tarvex::test::TempDir root;
  std::ofstream(root / "Tarvex.DDE_Cfg") << "x";
  EXPECT_EQ(ChooseDataFolder(root.path().string().c_str(), "/nonexistent").str(), root.folder());
}

struct ModuleCase {
  const char* module;
  const char* folder;
};

// Prints the module name for a failing parameter instead of the struct's raw bytes.
void PrintTo(const ModuleCase& c, std::ostream* os) {
  *os << "module \"" << c.module << '"';
}

class ProgramFolder : public testing::TestWithParam<ModuleCase> {};

TEST_P(ProgramFolder, IsTheProgramFilesFolderEndingInASeparator) {
  EXPECT_EQ(ProgramFolderOf(GetParam().module).str(), GetParam().folder);
}

// The last path component is dropped and a separator kept; an empty module name yields "/".
INSTANTIATE_TEST_SUITE_P(Startup, ProgramFolder,
                         testing::Values(ModuleCase{"/opt/tarvex/Tarvex", "/opt/tarvex/"},
                                         ModuleCase{"/Tarvex", "/Tarvex/"},
                                         ModuleCase{"/a/b/c/Tarvex", "/a/b/c/"},
                                         ModuleCase{"", "/"}));

// The running program's folder is taken from /proc/self/exe, with links resolved, plus "/".
TEST(ProgramFolder, OfThisProgramIsTheFolderOfItsFile) {
  EXPECT_EQ(ProgramFolderOf(GetModuleFileNameA()).str(),
            fs::canonical("/proc/self/exe").parent_path().string() + "/");
}

struct FixedPathCase {
  const char* windows;
  const char* mapped;
};

void PrintTo(const FixedPathCase& c, std::ostream* os) {
  *os << "path \"" << c.windows << '"';
}

class FixedPaths : public testing::TestWithParam<FixedPathCase> {};

// The variable is set only around the mapping call, so later tests see the environment as it was.
TEST_P(FixedPaths, BothSpellingsOfTheCommonFolderMeanTheSameFolder) {
  setenv("TARVEX_COMMON_APPDATA", "/srv/common", 1);
  CString mapped = MapFixedPath(GetParam().windows);
  unsetenv("TARVEX_COMMON_APPDATA");
  EXPECT_EQ(mapped.str(), GetParam().mapped);
}

// ProgramData in any letter case and the older All Users Application Data both map into the common
// folder. Other drive paths just lose their drive letter, and a relative path only has its
// separators turned to "/".
INSTANTIATE_TEST_SUITE_P(
    Startup, FixedPaths,
    testing::Values(FixedPathCase{"C:\\ProgramData\\Halvorik Scale Mfg\\Tarvex_2_30\\",
                                  "/srv/common/Halvorik Scale Mfg/Tarvex_2_30/"},
                    FixedPathCase{"c:\\programdata\\x.txt", "/srv/common/x.txt"},
                    FixedPathCase{
                        "C:\\Documents and Settings\\All Users\\Application Data\\Halvorik Scale "
                        "Mfg\\Tarvex\\",
                        "/srv/common/Halvorik Scale Mfg/Tarvex/"},
                    FixedPathCase{"C:\\Err\\ADO_Err.txt", "/Err/ADO_Err.txt"},
                    FixedPathCase{"Sounds\\SPEAKF__.WAV", "Sounds/SPEAKF__.WAV"}));

// TARVEX_COMMON_APPDATA comes first, then XDG_DATA_HOME, then $HOME/.local/share. Each result ends
// in "/", and the last step needs HOME to be set.
TEST(CommonFolder, FollowsTheVariablesInOrder) {
  setenv("TARVEX_COMMON_APPDATA", "/one", 1);
  setenv("XDG_DATA_HOME", "/two", 1);
  EXPECT_EQ(CommonAppDataFolder().str(), "/one/");
  unsetenv("TARVEX_COMMON_APPDATA");
  EXPECT_EQ(CommonAppDataFolder().str(), "/two/");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(CommonAppDataFolder().str(), std::string(std::getenv("HOME")) + "/.local/share/");
}

}  // namespace
