// `scripts/run --data DIR`: the database error log lands in DIR beside the
// settings, not in a folder of the build tree where nobody looks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tarvex_ADO/ado_error_log.h"
#include "platform/shell/folders.h"
#include "support/file_text.h"
#include "support/run_command.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The common folder scripts/run gives the program for `data`, made in `build`.
std::string RunCommonFolder(const fs::path& data, const fs::path& build) {
  const auto result = tarvex::test::RunCommand(
      {std::string(TARVEX_SOURCE_DIR) + "/scripts/data-folder", data.string(), build.string()});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  // Its last line; a line before it says where logs of earlier runs went.
  std::string common = result.output;
  while (!common.empty() && common.back() == '\n') common.pop_back();
  return common.substr(common.rfind('\n') + 1);
}

TEST(RunDataFolder, DatabaseErrorLogLandsInTheDataFolder) {
  tarvex::test::TempDir root;
  const fs::path data = root / "data";
  const fs::path build = root / "build";
  fs::create_directories(data);
  // A build tree an earlier run left its database log in.
  fs::create_directories(build / "run-appdata/Halvorik Scale Mfg/Tarvex_2_2");
  tarvex::test::ScopedEnv env;
  env.Set("TARVEX_COMMON_APPDATA", RunCommonFolder(data, build));

  LogAdoError("INSERT INTO WTRECORDS (Ticket) VALUES ('1')",
              _com_error(static_cast<HRESULT>(0x80004005), "ODBC SQLite3", "no such table"));
  EXPECT_NE(tarvex::test::FileText(data / "ADO_Err.txt").find("INSERT INTO WTRECORDS"),
            std::string::npos);
  // The program's other logs (the daily ones, the spreadsheet and text error
  // logs) are in its versioned folder: DIR too.
  EXPECT_TRUE(fs::equivalent(VersionedDataFolder().str(), data));
}

// The paths the program shows (in boxes, logs and the indicator window) name
// DIR itself, not the links in the build folder that lead there: the next
// `scripts/run --data` may point those elsewhere.
TEST(RunDataFolder, ThePathsShownNameTheDataFolderNotTheLinks) {
  tarvex::test::TempDir root;
  const fs::path data = root / "data";
  fs::create_directories(data);
  tarvex::test::ScopedEnv env;
  env.Set("TARVEX_COMMON_APPDATA", RunCommonFolder(data, root / "build"));

  EXPECT_EQ(VersionedDataFolder().str(), data.string() + "/");
  EXPECT_EQ(MapFixedPath("C:\\ProgramData\\Halvorik Scale Mfg\\Tarvex_2_2\\ADO_Err.txt").str(),
            (data / "ADO_Err.txt").string());
  EXPECT_EQ(MapFixedPath("C:\\ProgramData\\Halvorik Scale Mfg\\Tarvex_2_30\\Text_Err.txt").str(),
            (data / "Text_Err.txt").string());
  // A folder of the common one that is no link keeps its path below it.
  EXPECT_EQ(MapFixedPath("C:\\ProgramData\\Halvorik Scale Mfg\\Tarvex\\x.txt").str(),
            (root / "build/run-appdata/Halvorik Scale Mfg/Tarvex/x.txt").string());
}

}  // namespace
