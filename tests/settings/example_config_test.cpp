// The data folder tarvex-example-config writes for trying the program with the
// simulator, which sends kilograms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "settings/indsettings.h"
#include "support/file_text.h"
#include "support/run_command.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace {

class ExampleConfig : public tarvex::test::SettingsTest {};

std::string Tool() {
  return tarvex::test::ProgramPath("tarvex-example-config");
}

// The document weighs in the "On:" threshold's unit: left at short tons, the
// weights handed to clients and plug-ins would be kilograms converted to tons.
TEST_F(ExampleConfig, ThresholdsAreInTheSimulatorsKilograms) {
  const auto result = tarvex::test::RunCommand(
      {Tool(), dir.folder(), "serial:/dev/null", "tcp:127.0.0.1:4001", "file:/tmp/drop/*.DAT"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    CIndSettings ind;
    ind.Load(index);
    EXPECT_EQ(ind.OnThreshold.Unit, UnitKilogram);
    EXPECT_EQ(ind.OffThreshold.Unit, UnitKilogram);
  }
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

// A fresh account has no "Halvorik Scale Mfg/Tarvex_2_30" yet: the folder is
// made with its parents, as where the program looks for it.
TEST_F(ExampleConfig, AFolderIsMadeWithItsParents) {
  const std::filesystem::path folder = Path("Halvorik Scale Mfg/Tarvex_2_30");
  const auto result = tarvex::test::RunCommand({Tool(), folder.string(), "serial:/dev/null"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_TRUE(std::filesystem::exists(folder / "IND1.DDE_Ind"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Tarvex.DDE_Cfg"));
}

// A folder that cannot be made is named with the system's reason.
TEST_F(ExampleConfig, AFolderThatCannotBeMadeIsNamedWithTheReason) {
  std::ofstream(Path("a file")) << "";
  const std::string folder = Path("a file/data").string();
  const auto result = tarvex::test::RunCommand({Tool(), folder, "serial:/dev/null"});
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_NE(result.output.find(folder), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Not a directory"), std::string::npos) << result.output;
}

// Every file under the folder with its bytes, links as "-> target".
std::map<std::string, std::string> FolderState(const std::filesystem::path& folder) {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    if (entry.is_symlink())
      state[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      state[name] = tarvex::test::FileText(entry.path());
  }
  return state;
}

struct WrongCase {
  const char* name;
  std::vector<std::string> args;  // after the folder
  const char* says;
};

void PrintTo(const WrongCase& c, std::ostream* os) {
  *os << c.name;
}

class ExampleConfigWrong : public tarvex::test::SettingsTest,
                           public testing::WithParamInterface<WrongCase> {};

// A wrong argument anywhere writes nothing: not into a fresh folder, and with
// --force not over the settings there.
TEST_P(ExampleConfigWrong, IsNamedAndNothingIsWritten) {
  const WrongCase& c = GetParam();
  auto run = [&](bool force) {
    std::vector<std::string> argv{Tool()};
    if (force) argv.push_back("--force");
    argv.push_back(dir.folder());
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    return tarvex::test::RunCommand(argv);
  };
  const auto fresh = run(false);
  EXPECT_EQ(fresh.exit_code, 2) << fresh.output;
  EXPECT_NE(fresh.output.find(c.says), std::string::npos) << fresh.output;
  EXPECT_TRUE(FolderState(dir.path()).empty()) << fresh.output;

  const auto first =
      tarvex::test::RunCommand({Tool(), dir.folder(), "serial:/dev/null", "file:/tmp/in/*"});
  ASSERT_EQ(first.exit_code, 0) << first.output;
  const auto before = FolderState(dir.path());
  const auto forced = run(true);
  EXPECT_EQ(forced.exit_code, 2) << forced.output;
  EXPECT_EQ(FolderState(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(ExampleConfig, ExampleConfigWrong,
                         testing::Values(WrongCase{"AnUnknownKindAfterAGoodOne",
                                                   {"serial:/dev/ttyS0", "bogus:1"},
                                                   "not an indicator: bogus:1"},
                                         WrongCase{"ATcpIndicatorWithoutAHost",
                                                   {"tcp::80"},
                                                   "not an indicator: tcp::80"},
                                         WrongCase{"ATcpPortThatIsNoNumber",
                                                   {"tcp:127.0.0.1:80x"},
                                                   "not an indicator: tcp:127.0.0.1:80x"},
                                         WrongCase{"AClientLineOfNoIndicator",
                                                   {"--client-line", "2:%g", "serial:/dev/null"},
                                                   "there is no indicator 2 among the 1 given"},
                                         WrongCase{"AClientLineWithoutTemplate",
                                                   {"serial:/dev/null", "--client-line", "1:"},
                                                   "the template is empty"},
                                         WrongCase{"AClientLineWithoutNumber",
                                                   {"serial:/dev/null", "--client-line", "%g"},
                                                   "--client-line takes N:TEMPLATE"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty name is no folder; it would be "/".
TEST_F(ExampleConfig, AnEmptyFolderNameIsRefused) {
  ASSERT_FALSE(std::filesystem::exists("/IND1.DDE_Ind"));
  const auto result = tarvex::test::RunCommand({Tool(), "", "serial:/dev/null"});
  EXPECT_EQ(result.exit_code, 2) << result.output;
  EXPECT_NE(result.output.find("the data folder's name is empty"), std::string::npos)
      << result.output;
  EXPECT_FALSE(std::filesystem::exists("/IND1.DDE_Ind"));
}

class ExampleConfigLink : public tarvex::test::SettingsTest,
                          public testing::WithParamInterface<ExistingCase> {};

// A settings file that is a link to a file elsewhere: --force replaces the
// link with the file, and the file it pointed to stays as it was.
TEST_P(ExampleConfigLink, IsReplacedNeverWrittenThrough) {
  const std::string file = GetParam().file;
  tarvex::test::TempDir elsewhere;
  const std::filesystem::path outside = elsewhere / "outside";
  std::ofstream(outside) << "the user's own";
  std::filesystem::create_directories(Path(file).parent_path());
  std::filesystem::create_symlink(outside, Path(file));
  const auto forced =
      tarvex::test::RunCommand({Tool(), "--force", dir.folder(), "serial:/dev/null"});
  EXPECT_EQ(forced.exit_code, 0) << forced.output;
  EXPECT_EQ(tarvex::test::FileText(outside), "the user's own");
  EXPECT_FALSE(std::filesystem::is_symlink(Path(file)));
  EXPECT_TRUE(std::filesystem::is_regular_file(Path(file)));
}

INSTANTIATE_TEST_SUITE_P(ExampleConfig, ExampleConfigLink,
                         testing::Values(ExistingCase{"Configuration", "Tarvex.DDE_Cfg"},
                                         ExistingCase{"IndicatorSettings", "IND1.DDE_Ind"},
                                         ExistingCase{"DeviceProfile",
                                                      "DevProfiles/Default.DDE_Prof"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The client line has no control in the dialogs; the tool turns it on, with
// the timed weight that sends it.
TEST_F(ExampleConfig, AClientLineIsTurnedOnForTheIndicatorNamed) {
  const auto result =
      tarvex::test::RunCommand({Tool(), "--client-line", "2:%d,%t,%g,%i", dir.folder(),
                                "serial:/dev/null", "tcp:127.0.0.1:4001"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  CIndSettings first, second;
  first.Load(0);
  second.Load(1);
  EXPECT_EQ(first.ClientLineOn, 0);
  EXPECT_EQ(second.ClientLineOn, 1);
  EXPECT_EQ(second.ClientLineTemplate, "%d,%t,%g,%i");
  EXPECT_NE(second.OutputFlags & CIndSettings::OutputTimed, 0u);
  EXPECT_EQ(second.TimedCount, 1);
  EXPECT_EQ(second.TimedUnit, 1);  // seconds
}

TEST_F(ExampleConfig, HelpPrintsTheUsageAndSucceeds) {
  const auto result = tarvex::test::RunCommand({Tool(), "--help"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.output.rfind("usage: tarvex-example-config [--force] DATA_FOLDER", 0), 0u)
      << result.output;
}

}  // namespace
