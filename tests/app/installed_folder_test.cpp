// The program folder of an installed program: its file in <prefix>/bin/, the
// files it reads beside itself in <prefix>/lib/tarvex/, wherever the prefix is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tessmark_app.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct InstalledCase {
  const char* name;
  const char* program;  // the program file, below the prefix
  const char* made;     // a folder made below the prefix; "" none
  const char* folder;   // the program folder, below the prefix
};

void PrintTo(const InstalledCase& c, std::ostream* os) {
  *os << c.name;
}

class InstalledProgramFolder : public testing::TestWithParam<InstalledCase> {};

TEST_P(InstalledProgramFolder, IsFoundFromTheProgramFile) {
  tarvex::test::TempDir prefix;
  if (*GetParam().made) fs::create_directories(prefix / GetParam().made);
  EXPECT_EQ(ProgramFolderOf((prefix / GetParam().program).c_str()).str(),
            prefix.folder() + GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, InstalledProgramFolder,
    testing::Values(InstalledCase{"Installed", "bin/tarvex", "lib/tarvex", "lib/tarvex/"},
                    InstalledCase{"InstalledBelowAMovedPrefix", "moved/bin/tarvex",
                                  "moved/lib/tarvex", "moved/lib/tarvex/"},
                    InstalledCase{"ABinFolderWithoutTheFiles", "bin/tarvex", "", "bin/"},
                    InstalledCase{"TheFilesBesideAnotherFolder", "build/Tarvex", "lib/tarvex",
                                  "build/"},
                    InstalledCase{"AFolderEndingInBin", "cabin/tarvex", "lib/tarvex", "cabin/"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
