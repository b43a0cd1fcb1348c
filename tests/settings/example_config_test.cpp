// The data folder tarvex-example-config writes for trying the program with the
// simulator, which sends kilograms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "settings/indsettings.h"
#include "support/file_text.h"
#include "support/run_command.h"
#include "support/running_program.h"

namespace {

class ExampleConfig : public tarvex::test::SettingsTest {};

// The document weighs in the "On:" threshold's unit: left at short tons, the
// weights handed to clients and plug-ins would be kilograms converted to tons.
TEST_F(ExampleConfig, ThresholdsAreInTheSimulatorsKilograms) {
  const auto result =
      tarvex::test::RunCommand({tarvex::test::ProgramPath("tarvex-example-config"), dir.folder(),
                                "serial:/dev/null", "tcp:127.0.0.1:4001", "file:/tmp/drop/*.DAT"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    CIndSettings ind;
    ind.Load(index);
    EXPECT_EQ(ind.OnThreshold.Unit, UnitKilogram);
    EXPECT_EQ(ind.OffThreshold.Unit, UnitKilogram);
  }
}

std::string Tool() {
  return tarvex::test::ProgramPath("tarvex-example-config");
}

struct ExistingCase {
  const char* name;
  const char* file;  // a settings file already in the folder
};

void PrintTo(const ExistingCase& c, std::ostream* os) {
  *os << c.name;
}

class ExampleConfigExisting : public tarvex::test::SettingsTest,
                              public testing::WithParamInterface<ExistingCase> {};

// Somebody's settings in the folder are named and left as they were; --force
// replaces them.
TEST_P(ExampleConfigExisting, IsRefusedNamingItUnlessForced) {
  const std::string file = GetParam().file;
  std::filesystem::create_directories(Path(file).parent_path());
  std::ofstream(Path(file)) << "the user's own";
  const auto refused = tarvex::test::RunCommand({Tool(), dir.folder(), "serial:/dev/null"});
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  EXPECT_NE(refused.output.find("already holds settings (" + file + ")"), std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("--force"), std::string::npos) << refused.output;
  EXPECT_EQ(tarvex::test::FileText(Path(file)), "the user's own");
  for (const char* written : {"Tarvex.DDE_Cfg", "IND1.DDE_Ind", "DevProfiles/Default.DDE_Prof"}) {
    if (file != written) {
      EXPECT_FALSE(std::filesystem::exists(Path(written))) << written;
    }
  }

  const auto forced =
      tarvex::test::RunCommand({Tool(), "--force", dir.folder(), "serial:/dev/null"});
  EXPECT_EQ(forced.exit_code, 0) << forced.output;
  EXPECT_TRUE(std::filesystem::exists(Path("Tarvex.DDE_Cfg")));
  CIndSettings ind;
  ind.Load(0);
  EXPECT_EQ(ind.Port, "/dev/null");
}

INSTANTIATE_TEST_SUITE_P(ExampleConfig, ExampleConfigExisting,
                         testing::Values(ExistingCase{"Configuration", "Tarvex.DDE_Cfg"},
                                         ExistingCase{"IndicatorSettings", "IND7.DDE_Ind"},
                                         ExistingCase{"DeviceProfile",
                                                      "DevProfiles/Scale.DDE_Prof"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Other files (a log, a database) are no settings: the example is written beside them.
TEST_F(ExampleConfig, AFolderWithoutSettingsIsWritten) {
  std::ofstream(Path("log.txt")) << "";
  const auto result = tarvex::test::RunCommand({Tool(), dir.folder(), "serial:/dev/null"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_TRUE(std::filesystem::exists(Path("IND1.DDE_Ind")));
}

TEST_F(ExampleConfig, HelpPrintsTheUsageAndSucceeds) {
  const auto result = tarvex::test::RunCommand({Tool(), "--help"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.output.rfind("usage: tarvex-example-config [--force] DATA_FOLDER", 0), 0u)
      << result.output;
}

}  // namespace
