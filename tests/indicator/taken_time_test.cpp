// Tickets that waited behind a plug-in's call, loaded as the program loads it,
// reach its output with the time they were taken, not the time they finally
// went: the text file, the database and the spreadsheet's error log. The first
// ticket's call runs the program's loop (the plug-in's box, or its line in the
// indicator's window), and that loop hands over the tickets taken meanwhile.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/tessmark_app.h"
#include "indicator/capdll.h"
#include "platform/core/messagebox.h"
#include "platform/core/text_append.h"
#include "platform/module/library.h"
#include "platform/module/plugin_note.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/sqlite_shell.h"
#include "support/temp_dir.h"
#include "support/test_plugins_and_clock.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;

struct Folders {
  fs::path root;
  fs::path DataFolder() const { return root / "Halvorik Scale Mfg/Tarvex_2_30"; }
  fs::path Database() const { return root / "db/scale.db"; }
};

struct TakenTimeCase {
  const char* name;
  const char* plugin;
  // The output target under the test's folder.
  std::function<std::string(const Folders&)> target;
  // Before the output starts: what makes the first call run the loop.
  std::function<void(const Folders&)> prepare;
  // In the loop: what lets the tickets after the first go where they belong.
  std::function<void(const Folders&)> repair;
  // Where the tickets went.
  std::function<std::string(const Folders&)> written;
  // How ticket `number` taken at `when` shows there.
  std::function<std::string(int number, std::time_t when)> shows;
};

void PrintTo(const TakenTimeCase& c, std::ostream* os) {
  *os << c.name;
}

const TakenTimeCase kCases[] = {
    {"TextFile", "Text",
     // The file's folder is missing at first: the first line is lost, which
     // the plug-in says in the window.
     [](const Folders& f) { return (f.root / "out/tickets.txt").string(); },
     [](const Folders& f) { fs::create_directories(f.DataFolder()); },
     [](const Folders& f) { fs::create_directories(f.root / "out"); },
     [](const Folders& f) { return FileText(f.root / "out/tickets.txt"); },
     [](int number, std::time_t when) {
       return LocalTimeText("'%Y-%m-%d %H:%M:%S'", when).str() + "," + std::to_string(number) +
              "\r\n";
     }},
    {"Database", "ADO",
     // The database's folder is missing, and its error log cannot be written
     // (a folder stands in its place), which the plug-in says in the window.
     [](const Folders& f) { return "Driver=SQLite3;Database=" + f.Database().string(); },
     [](const Folders& f) {
       fs::create_directories(f.root / "Halvorik Scale Mfg/Tarvex_2_2/ADO_Err.txt");
     },
     [](const Folders& f) {
       fs::create_directories(f.Database().parent_path());
       Sqlite(f.Database(), "CREATE TABLE WTRECORDS (DateTime TEXT, Ticket TEXT);");
     },
     [](const Folders& f) {
       return Sqlite(f.Database(), "SELECT DateTime, Ticket FROM WTRECORDS;");
     },
     [](int number, std::time_t when) {
       return LocalTimeText("%Y-%m-%d %H:%M:%S", when).str() + "|" + std::to_string(number) + "\n";
     }},
    {"SpreadsheetErrorLog", "Excel2002",
     // No office can start: the plug-in's box says so, and each ticket goes
     // with its values to the error log.
     [](const Folders& f) { return (f.root / "book.xlsx").string(); },
     [](const Folders& f) { fs::create_directories(f.DataFolder()); }, [](const Folders&) {},
     [](const Folders& f) { return FileText(f.DataFolder() / "Excel2002_Err.txt"); },
     [](int number, std::time_t when) {
       return "Ticket of " + LocalTimeText("%m/%d/%y %H:%M:%S", when).str() +
              " not written [Ticket \"" + std::to_string(number) + "\"]";
     }},
};

class TakenTime : public ::testing::TestWithParam<TakenTimeCase> {
 protected:
  void SetUp() override {
    env_.Set("TARVEX_COMMON_APPDATA", dir_.path().string());
    env_.Set("TARVEX_OFFICE_FOLDER", (dir_ / "no office").string());
    env_.Unset("DISPLAY");
  }

  TempDir dir_;
  ScopedEnv env_;
  TestPluginsAndClock host_;
  std::time_t& now_ = host_.now;
};

TEST_P(TakenTime, TicketsThatWaitedKeepTheTimeTheyWereTaken) {
  const TakenTimeCase& c = GetParam();
  if (!fs::exists(CCapDll::LibraryPath(c.plugin).str())) {
    GTEST_SKIP() << "no " << c.plugin << " plug-in in this build";
  }
  const Folders folders{dir_.path()};
  c.prepare(folders);
  CCaptureSettings layout;
  layout.PrintDateTimeColumn = "DateTime";
  for (auto& column : layout.ItemColumns) column.Empty();
  layout.ItemColumns[0] = "Ticket";

  // The plug-in stays loaded for the life of the test program, as in the
  // plug-ins' own tests: the database's driver manager keeps allocations of its
  // own until the process ends, which its unloading would leave unreachable.
  static_cast<void>(LoadLibraryA(CCapDll::LibraryPath(c.plugin)));
  // Retire deletes the binding once its calls have returned.
  auto& binding = *new CCapDll(c.plugin, 0);
  ASSERT_NE(binding.Module, nullptr);
  const std::time_t start = now_;
  // Tickets 2 to 4, taken 40, 50 and 60 s after the start (past the database's
  // wait between connection attempts) while the first call still runs; it
  // returns a minute after the last.
  bool looped = false;
  const auto loop = [&] {
    if (looped) return;
    looped = true;
    c.repair(folders);
    for (int number : {2, 3, 4}) {
      now_ = start + 30 + 10 * (number - 1);
      const std::string value = std::to_string(number);
      const char* fields[20] = {value.c_str()};
      EXPECT_EQ(binding.WritePrt(fields, 20), FALSE);
    }
    now_ = start + 120;
  };
  auto previous_box = SetMessageBoxHook([&](const MessageBoxCall&) {
    loop();
    return IDOK;
  });
  auto previous_note = SetPluginNoteHandler([&](int, const char*) { loop(); });
  binding.Init(c.target(folders).c_str(), &layout, 0);
  if (!looped) {
    const char* fields[20] = {"1"};
    binding.WritePrt(fields, 20);
  }
  EXPECT_EQ(binding.RunningCalls(), 0);
  binding.Retire();
  SetPluginNoteHandler(std::move(previous_note));
  SetMessageBoxHook(std::move(previous_box));
  ASSERT_TRUE(looped) << "the first call ran no loop";

  const std::string written = c.written(folders);
  for (int number : {2, 3, 4}) {
    const std::string ticket = c.shows(number, start + 30 + 10 * (number - 1));
    EXPECT_NE(written.find(ticket), std::string::npos) << ticket << "\nin\n" << written;
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, TakenTime, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvex::test
