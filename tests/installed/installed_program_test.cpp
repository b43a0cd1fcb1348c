// The installed program, run from where it was installed: TARVEX_INSTALLED_PREFIX
// names the folder holding bin/tarvex (an unpacked package's usr/, or a prefix
// of cmake --install, moved). Without it the tests are skipped; scripts/test's
// package stage sets it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "app/tessmark_app.h"
#include "dialogs/data_folder.h"
#include "dialogs/dialog_driver.h"
#include "dialogs/inddialog.h"
#include "dialogs/storage_list.h"
#include "e2e/ticket_profile.h"
#include "resources/dialog_templates.h"
#include "settings/appconfig.h"
#include "support/child_processes.h"
#include "support/file_text.h"
#include "support/message_box_recorder.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Installed : public testing::Test {
 protected:
  void SetUp() override {
    const char* prefix = std::getenv("TARVEX_INSTALLED_PREFIX");
    if (!prefix || !*prefix) GTEST_SKIP() << "TARVEX_INSTALLED_PREFIX names no installed Tarvex";
    prefix_ = fs::path(prefix);
    ASSERT_TRUE(fs::exists(prefix_ / "bin/tarvex")) << prefix_;
  }

  // Every file below the prefix, to see that a run leaves the installation alone.
  std::set<fs::path> InstalledFiles() const {
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(prefix_)) files.insert(entry.path());
    return files;
  }

  fs::path prefix_;
};

// A ticket from a pty indicator reaches the text output, and tarvex-dde reads
// the weight; the settings and logs are in $XDG_DATA_HOME, none below the prefix.
TEST_F(Installed, TicketReachesTheTextFileAndTheWeightIsServed) {
  TempDir out;
  const std::string text = (out / "tickets.txt").string();
  const std::set<fs::path> before = InstalledFiles();
  RunningProgram program;
  program.RunInstalled((prefix_ / "bin").string());
  // The data folder RunningProgram writes is reached through XDG_DATA_HOME,
  // as a user's own is.
  const std::string common = program.DataFolder().substr(
      0, program.DataFolder().size() - std::string("Halvorik Scale Mfg/Tarvex_2_30/").size());
  program.AddEnvironment("TARVEX_COMMON_APPDATA=");
  program.AddEnvironment("XDG_DATA_HOME=" + common);
  program.KeepLog();
  std::vector<CIndSettings> indicators{TextTicketIndicator(text)};
  CDevProfile profile;
  TicketProfile(profile);
  std::string error;
  ASSERT_TRUE(program.Start(indicators, profile, &error)) << error;

  ASSERT_TRUE(program.pty(0).Write(Ticket(1)));
  EXPECT_TRUE(WaitUntil([&] { return FileText(text).find("1200") != std::string::npos; }, 30s))
      << "text file: " << FileText(text) << "\nlog: " << FileText(program.LogPath());

  ASSERT_TRUE(program.pty(0).Write(Frame("  24500")));
  DdeRun wt;
  EXPECT_TRUE(WaitUntil(
      [&] {
        wt = program.Dde({"request", "SCALE1", "WT"});
        return wt.code == 0 && wt.out.find("24500") != std::string::npos;
      },
      30s))
      << wt.code << " " << wt.out << wt.err;

  EXPECT_EQ(program.Stop(), 0) << program.LastErrors();
  EXPECT_NE(FileText(program.LogPath()).find("Ticket"), std::string::npos);
  EXPECT_EQ(InstalledFiles(), before) << "the run wrote below the installation";
}

// The indicator setup's Storage list, from the installed program's folder,
// offers the five outputs.
TEST_F(Installed, StorageListHoldsTheFiveOutputs) {
  ScopedDataFolder data;
  CAppConfig config;
  MessageBoxRecorder boxes;
  const CString program_folder = ProgramFolderOf((prefix_ / "bin/tarvex").c_str());
  EXPECT_EQ(program_folder.str(), (prefix_ / "lib/tarvex/").string());
  const std::vector<std::string> storage = StorageListOf(config, program_folder);
  const std::vector<std::string> outputs{"ADO", "Excel2000", "Excel2002", "Excel97", "Text"};
  EXPECT_EQ(storage, outputs);
}

// Each installed output plug-in loads with every library it needs found on
// this system, none from the build tree.
TEST_F(Installed, EveryPluginLoads) {
  int plugins = 0;
  for (const auto& entry : fs::directory_iterator(prefix_ / "lib/tarvex/CapDLLs")) {
    if (entry.path().filename().string().rfind("Tarvex_", 0) != 0) continue;
    void* handle = dlopen(entry.path().c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (handle) ++plugins;
  }
  EXPECT_EQ(plugins, 5);
}

// The spreadsheet output of the installed program loads its office module
// from beside it and starts the office for a ticket.
TEST_F(Installed, SpreadsheetOutputStartsTheOffice) {
  RunningProgram program;
  program.RunInstalled((prefix_ / "bin").string());
  std::vector<CIndSettings> indicators(1);
  indicators[0].Name = "Scale 1";
  indicators[0].DDETopic = "SCALE1";
  indicators[0].PlugInName = "Excel2002";
  indicators[0].OutputFlags = 1;    // tickets
  indicators[0].PlugInOptions = 1;  // the workbook stays hidden
  CDevProfile profile;
  TicketProfile(profile);
  std::string error;
  ASSERT_TRUE(program.Start(indicators, profile, &error)) << error;
  ASSERT_TRUE(program.pty(0).Write(Ticket(1)));
  const pid_t pid = program.process()->pid();
  EXPECT_TRUE(WaitUntil([&] { return !ChildrenNamed(pid, "soffice.bin").empty(); }, 90s))
      << program.process()->Errors();
  program.Stop();
  EXPECT_EQ(program.LastErrors().find("cannot start"), std::string::npos) << program.LastErrors();
}

// What the program reads beside itself at run time is installed with it.
TEST_F(Installed, RunTimeFilesStandInTheProgramFolder) {
  const fs::path folder = prefix_ / "lib/tarvex";
  EXPECT_TRUE(fs::exists(folder / "TARVEX20.mht"));
  for (const char* sound : {"SPEAKFAM.WAV", "SPEAKM_1.WAV", "SPEAKF_v.WAV"}) {
    EXPECT_TRUE(fs::exists(folder / "Sounds" / sound)) << sound;
  }
}

}  // namespace
}  // namespace tarvex::test
