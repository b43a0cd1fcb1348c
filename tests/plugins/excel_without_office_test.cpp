// The spreadsheet plug-ins on a machine without the office's libraries: they
// still load, an output start says once why no application starts, and the
// tickets it could not take are kept with their values in the error log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/text_append.h"
#include "platform/module/plugin_note.h"
#include "plugin_library.h"
#include "support/at_scope_end.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/message_box_recorder.h"
#include "support/scoped_env.h"
#include "support/stderr_pipe.h"
#include "support/temp_dir.h"

namespace tarvex::test {
namespace {

constexpr char kChildFlag[] = "TARVEX_TEST_NO_OFFICE_CHILD";
// The program's clock in the child, which names the tickets' time in the log.
constexpr std::time_t kNow = 1'800'000'000;

// The test's own body, in a process of its own whose loader finds a broken
// office library first (LD_LIBRARY_PATH is read only at a process start).
void WithABrokenOfficeLibrary() {
  MessageBoxRecorder boxes;
  SetClockSource([] { return kNow; });
  PluginLibrary excel("Excel2002");
  ASSERT_NE(excel.Init, nullptr) << "the plug-in loads without the office's libraries";
  CCaptureSettings layout;
  ASSERT_EQ(excel.Init(0, "", &layout, 0), 0);
  const char* fields[20] = {"ticket"};
  for (int i = 0; i < 2; ++i) EXPECT_EQ(excel.WritePrt(0, fields, 20), 0);
  EXPECT_EQ(excel.DeInit(0), 0);
  const std::string said =
      "the spreadsheet application (LibreOffice Calc) is not installed or cannot start: ";
  ASSERT_EQ(boxes.calls().size(), 1u);
  const std::string box = boxes.calls()[0].text.str();
  EXPECT_EQ(box.rfind("Couldn't start Excel.\n" + said, 0), 0u) << box;
  EXPECT_NE(box.find("libuno_cppu.so.3"), std::string::npos) << box;
  const std::string log = FileText(std::filesystem::path(std::getenv("TARVEX_COMMON_APPDATA")) /
                                   "Halvorik Scale Mfg/Tarvex_2_30/Excel2002_Err.txt");
  const std::string reason = box.substr(box.find('\n') + 1);
  const std::string ticket = "Ticket of " + LocalTimeText("%m/%d/%y %H:%M:%S", kNow).str() +
                             " not written [F \"ticket\"]: " + reason + "\r\r\n";
  EXPECT_EQ(log, reason + "\r\r\n" + ticket + ticket);
  SetClockSource(nullptr);
}

TEST(ExcelWithoutOffice, OfficeLibrariesMissing) {
  if (std::getenv(kChildFlag)) return WithABrokenOfficeLibrary();
  if (!std::filesystem::exists(PluginPath("Excel2002"))) {
    GTEST_SKIP() << "no spreadsheet plug-ins in this build (no office SDK)";
  }
  TempDir dir;
  std::filesystem::create_directories(dir / "lib");
  std::ofstream(dir / "lib" / "libuno_cppu.so.3");  // empty: no library at all
  std::filesystem::create_directories(dir / "Halvorik Scale Mfg" / "Tarvex_2_30");
  const std::string command = std::string(kChildFlag) + "=1 LD_LIBRARY_PATH='" +
                              (dir / "lib").string() + "' TARVEX_COMMON_APPDATA='" + dir.folder() +
                              "' /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=ExcelWithoutOffice.OfficeLibrariesMissing"
                              " > '" +
                              (dir / "out").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string out = FileText(dir / "out");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// No office, and a disk too full for the error log as well: every ticket is in
// the error log or, with its values, on standard error and in the indicator's
// window. The older variants keep no error log, so each ticket is said so.
TEST(ExcelWithoutOffice, OnAFullDiskEveryTicketIsLoggedOrSaidWithItsValues) {
  struct Case {
    const char* plugin;
    bool has_log;
  } cases[] = {{"Excel2002", true}, {"Excel97", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    if (!std::filesystem::exists(PluginPath(c.plugin))) {
      GTEST_SKIP() << "no spreadsheet plug-ins in this build (no office SDK)";
    }
    TempDir dir;
    ScopedEnv env;
    env.Set("TARVEX_COMMON_APPDATA", dir.folder());
    env.Set("TARVEX_OFFICE_FOLDER", (dir / "no office").string());
    env.Unset("DISPLAY");
    const std::filesystem::path log_file = dir / "Halvorik Scale Mfg/Tarvex_2_30/Excel2002_Err.txt";
    std::filesystem::create_directories(log_file.parent_path());
    MessageBoxRecorder boxes;
    std::vector<std::string> said;
    PluginNoteHandler old_note =
        SetPluginNoteHandler([&](int, const char* text) { said.emplace_back(text); });
    // Put back also when an assertion leaves early: the handler holds `said`.
    const AtScopeEnd restore_note([&] { SetPluginNoteHandler(std::move(old_note)); });
    PluginLibrary excel(c.plugin);
    CCaptureSettings layout;
    ASSERT_EQ(excel.Init(0, (dir / "book.xlsx").c_str(), &layout, 0), 0);
    const std::string kept = FileText(log_file);
    std::vector<std::string> tickets;
    for (int i = 0; i < 20; ++i) tickets.push_back("T" + std::to_string(i) + std::string(40, 'x'));
    StderrPipe stderr_pipe;
    {
      FileSizeLimit full(kept.size() + 400);
      for (const std::string& ticket : tickets) {
        const char* fields[20] = {ticket.c_str()};
        EXPECT_EQ(excel.WritePrt(0, fields, 20), 0);
      }
    }
    const std::string err = stderr_pipe.Text();
    EXPECT_EQ(excel.DeInit(0), 0);
    const std::string log = FileText(log_file);
    size_t logged = 0;
    for (const std::string& ticket : tickets) {
      SCOPED_TRACE(ticket.substr(0, 3));
      const std::string values = " not written [F \"" + ticket + "\"]: ";
      if (CountOf(log, values) == 1) {
        ++logged;
        continue;
      }
      EXPECT_EQ(CountOf(err, values), 1u);
      EXPECT_EQ(std::count_if(said.begin(), said.end(),
                              [&](const std::string& line) {
                                return line.rfind(
                                           "Error - A ticket is kept nowhere on disk: Ticket of ",
                                           0) == 0 &&
                                       line.find(values) != std::string::npos;
                              }),
                1);
    }
    if (c.has_log) {
      EXPECT_GT(logged, 0u) << log;
      EXPECT_LT(logged, tickets.size()) << "the limit stopped the error log";
    } else {
      EXPECT_EQ(logged, 0u);
    }
  }
}

}  // namespace
}  // namespace tarvex::test
