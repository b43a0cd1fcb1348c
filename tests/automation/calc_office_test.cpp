// The office behind each application object: its window and process as the
// plug-ins watch them, its death, its replacement, and that none outlives us.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "automation/calc_fixture.h"
#include "platform/sync/handle.h"
#include "support/scoped_env.h"

namespace tarvex::test {
namespace {

bool Runs(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, TRUE, pid);
  if (h) CloseHandle(h);
  return h != nullptr;
}

// Waits (on the process handle, without polling) for `pid` to end.
bool Ends(DWORD pid, DWORD ms) {
  HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, TRUE, pid);
  if (!h) return true;
  bool ended = WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
}

bool LockFileOf(const std::filesystem::path& file) {
  return std::filesystem::exists(file.parent_path() / (".~lock." + file.filename().string() + "#"));
}

TEST_F(CalcAutomation, KilledOfficeIsReplacedAndItsStaleLockDropped) {
  auto path = dir_ / "weights.xls";
  CopyBlankWorkbook("xls", path);
  COleDispatchDriver book, sheet, range;
  Open(App(), path.string(), book);
  FirstSheet(book, sheet);
  Cell(sheet, "A6", range);
  Put(range, Number(VT_R8, 11));
  Save(book);

  HWND window = FindWindowA("XLMain", nullptr);
  ASSERT_NE(window, nullptr);
  char title[100];
  GetWindowTextA(window, title, sizeof title);
  EXPECT_NE(std::string(title).find("weights.xls"), std::string::npos) << title;
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(window, &pid), pid);
  ASSERT_TRUE(Runs(pid));
  EXPECT_TRUE(LockFileOf(path));

  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
  ASSERT_TRUE(Ends(pid, 10000));
  // The dead office cannot be asked: its window keeps its caption, and the
  // process test is what tells.
  EXPECT_TRUE(IsWindow(window));
  char after[100];
  GetWindowTextA(window, after, sizeof after);
  EXPECT_STREQ(after, title);
  EXPECT_FALSE(Runs(pid));
  try {
    Put(range, Number(VT_R8, 12));
    ADD_FAILURE() << "a put on a killed office succeeded";
  } catch (const COleException& e) {
    EXPECT_EQ(e.m_sc, RPC_E_SERVER_UNAVAILABLE);
  }

  // The application starts a new office at its next call; the killed one's
  // lock no longer keeps the workbook from opening.
  App().InvokeHelper(xl::Visible, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, 0);
  Open(App(), path.string(), book);
  FirstSheet(book, sheet);
  Cell(sheet, "A6", range);
  VARIANT kept = Value(range);
  EXPECT_EQ(kept.vt, VT_R8);
  EXPECT_EQ(kept.dblVal, 11);
  HWND replaced = FindWindowA("XLMain", nullptr);
  ASSERT_NE(replaced, nullptr);
  EXPECT_NE(replaced, window);
  DWORD new_pid = 0;
  GetWindowThreadProcessId(replaced, &new_pid);
  EXPECT_NE(new_pid, pid);
  EXPECT_TRUE(Runs(new_pid));
  Close(book, false);
  EXPECT_FALSE(IsWindow(replaced));
  EXPECT_FALSE(LockFileOf(path));
}

TEST_F(CalcAutomation, WorkbookInAnotherOfficeIsRefusedAndReleaseEndsThatOffice) {
  auto path = dir_ / "shared.xlsx";
  CopyBlankWorkbook("xlsx", path);
  DWORD other_pid = 0;
  {
    COleDispatchDriver other;
    ASSERT_TRUE(other.CreateDispatch("Excel.Application"));
    COleDispatchDriver held;
    Open(other, path.string(), held);
    GetWindowThreadProcessId(FindWindowA("XLMain", nullptr), &other_pid);
    ASSERT_TRUE(Runs(other_pid));

    COleDispatchDriver book;
    try {
      Open(App(), path.string(), book);
      ADD_FAILURE() << "a workbook open in another office opened again";
    } catch (const COleDispatchException& e) {
      EXPECT_NE(e.m_strDescription.str().find("in use"), std::string::npos) << e.m_strDescription;
    }
  }
  // Releasing the last reference ends that office and takes its lock and profile.
  EXPECT_FALSE(Runs(other_pid));
  EXPECT_FALSE(LockFileOf(path));
  COleDispatchDriver book;
  Open(App(), path.string(), book);
  Close(book, false);
}

// The words of a failed automation call: what happened, never a bare number.
TEST(OleStatus, SaysWhatHappenedInWords) {
  EXPECT_STREQ(COleException(RPC_E_SERVER_UNAVAILABLE).what(),
               "the spreadsheet application has ended (status 800706BA)");
  EXPECT_STREQ(COleException(DISP_E_TYPEMISMATCH, "cell A1").what(),
               "a value is not of the type the member takes (status 80020005): cell A1");
}

// A long-running program opens and closes many workbooks (a reconnect adds one
// each time): the windows it keeps knowing after they closed stay few.
TEST_F(CalcAutomation, ClosedWindowsAreNotKeptForever) {
  for (int i = 0; i < 24; ++i) {
    COleDispatchDriver book;
    Add(App(), book);
    Close(book, false);
  }
  EXPECT_LE(KnownOfficeWindows(), 17u);
}

TEST_F(CalcAutomation, UnknownServerAndEmptyDriver) {
  COleDispatchDriver none;
  COleException error(S_OK);
  EXPECT_FALSE(none.CreateDispatch("Word.Application", &error));
  EXPECT_EQ(error.m_sc, CO_E_CLASSSTRING);
  LPDISPATCH d = reinterpret_cast<LPDISPATCH>(&none);
  none.InvokeHelper(xl::Workbooks, DISPATCH_PROPERTYGET, VT_DISPATCH, &d, VTS_NONE);
  EXPECT_EQ(d, nullptr);
  none.InvokeHelper(xl::Visible, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, 1);
  EXPECT_EQ(FindWindowA("NotAnOffice", nullptr), nullptr);
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(&none)));
}

// The office's environment is made before the fork: ours, file locking on, our
// bridge's bootstrap variable gone. Another thread changing the environment all
// the while (holding the environment's lock at any fork) keeps no office from
// starting, as a child that called setenv after the fork could hang on that lock.
TEST(CalcOffice, StartsWithThePreparedEnvironmentWhileAnotherThreadChangesIt) {
  ScopedEnv env;
  env.Unset("DISPLAY");
  env.Set("URE_BOOTSTRAP", "vnd.sun.star.pathname:/nowhere");
  env.Set("SAL_ENABLE_FILE_LOCKING", "0");
  env.Set("TARVEX_ENV_CHURN", "0");
  struct Churn {
    std::atomic<bool> stop{false};
    std::thread thread;
    ~Churn() {
      stop = true;
      thread.join();
    }
  } churn;
  // Only overwrites a variable that exists: the environment's array never moves
  // under the readers of this program.
  churn.thread = std::thread([&] {
    for (unsigned i = 0; !churn.stop.load(std::memory_order_relaxed); ++i) {
      setenv("TARVEX_ENV_CHURN", i % 2 ? "1" : "0", 1);
    }
  });
  std::set<std::string> expected;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    if (entry.starts_with("URE_BOOTSTRAP=") || entry.starts_with("SAL_ENABLE_FILE_LOCKING=") ||
        entry.starts_with("TARVEX_ENV_CHURN=")) {
      continue;
    }
    expected.insert(entry);
  }
  expected.insert("SAL_ENABLE_FILE_LOCKING=1");
  for (int start = 0; start < 2; ++start) {
    auto began = std::chrono::steady_clock::now();
    COleDispatchDriver app;
    ASSERT_TRUE(app.CreateDispatch("Excel.Application"));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    COleDispatchDriver book;
    CalcAutomation::Add(app, book);
    DWORD pid = CalcAutomation::NewestOfficePid();
    ASSERT_NE(pid, 0u);
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::set<std::string> got;
    bool churned = false;
    for (std::string entry; std::getline(in, entry, '\0');) {
      if (entry.starts_with("TARVEX_ENV_CHURN=")) {
        churned = true;
      } else {
        got.insert(entry);
      }
    }
    EXPECT_TRUE(churned);
    EXPECT_EQ(got, expected);
  }
}

// Started as its own process by DiesWithTheProgram (before any test runs): starts
// an office, reports its process and ends abruptly, releasing nothing.
[[gnu::constructor]] void OfficeChildMode() {
  const char* report = std::getenv("TARVEX_OFFICE_CHILD_REPORT");
  if (!report) return;
  unsetenv("DISPLAY");
  COleDispatchDriver app;
  if (!app.CreateDispatch("Excel.Application")) _exit(1);
  COleDispatchDriver book;
  CalcAutomation::Add(app, book);
  std::ofstream(report) << CalcAutomation::NewestOfficePid() << "\n";
  std::fflush(nullptr);
  _exit(0);
}

TEST(CalcOffice, DiesWithTheProgram) {
  TempDir dir;
  auto report = dir / "pid";
  std::string command = "TARVEX_OFFICE_CHILD_REPORT='" + report.string() + "' /proc/" +
                        std::to_string(getpid()) + "/exe >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  DWORD pid = 0;
  std::ifstream(report) >> pid;
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(Ends(pid, 10000)) << "office " << pid << " outlived its program";
  if (Runs(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
  // Its profile is left for the next office start to remove; this test removes it now.
  const char* tmp = std::getenv("TMPDIR");
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(tmp && *tmp ? tmp : "/tmp", ec)) {
    DWORD owner = 0;
    std::ifstream(e.path() / "office.pid") >> owner;
    if (owner == pid) std::filesystem::remove_all(e.path(), ec);
  }
}

}  // namespace
}  // namespace tarvex::test
