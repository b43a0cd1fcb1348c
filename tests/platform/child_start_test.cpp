// Children the program starts get the limit of open files and the scheduling
// the program itself started with, not the raised limit and the short time
// slices it takes for itself.
#include "platform/core/child_start.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/open_file_limit.h"
#include "platform/core/start_limits.h"
#include "platform/shell/browser.h"
#include "platform/sync/sched_attr.h"
#include "platform/sync/short_slice.h"
#include "platform/window/shellapi.h"
#include "support/file_text.h"
#include "support/sched_slice.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// The soft limit the program is started with here.
constexpr rlim_t kStartLimit = 512;

// Writes its soft limit of open files and its time slice to the file `$1`,
// whole once it is there.
constexpr const char* kReport =
    "{ ulimit -n; grep se.slice /proc/$$/sched; } > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"";

class ChildStart : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_limit_), 0);
    ASSERT_EQ(::syscall(SYS_sched_getattr, 0, &saved_sched_, sizeof saved_sched_, 0), 0);
    ASSERT_GT(saved_limit_.rlim_max, kStartLimit) << "the hard limit leaves nothing to raise";
    start_slice_ = tarvex::test::SliceOf("/proc/thread-self/sched").value_or(-1);
    // As the program starts: recorded, then raised and shortened.
    const rlimit start{kStartLimit, saved_limit_.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &start), 0);
    RecordStartLimits();
    ASSERT_EQ(RaiseOpenFileLimit(), 0);
    AskForShortSlices();
  }
  void TearDown() override {
    ::setrlimit(RLIMIT_NOFILE, &saved_limit_);
    saved_sched_.size = sizeof saved_sched_;
    saved_sched_.sched_flags = 0;
    ::syscall(SYS_sched_setattr, 0, &saved_sched_, 0);
  }

  // The report of a child, once it wrote one.
  std::string ReportOf(const std::string& path) {
    tarvex::test::WaitUntil([&] { return std::filesystem::exists(path); }, 10s);
    return tarvex::test::FileText(path);
  }

  rlimit saved_limit_{};
  SchedAttr saved_sched_{};
  long start_slice_ = -1;
  tarvex::test::TempDir dir_;
};

struct StartCase {
  const char* name;
  // Starts a child that runs kReport with `report` as $1; false when it did not start.
  bool (*start)(const std::string& bin, const std::string& report);
};

class ChildStartBy : public ChildStart, public testing::WithParamInterface<StartCase> {};

TEST_P(ChildStartBy, GivesTheChildTheStartLimitAndScheduling) {
  const std::string report = dir_.folder() + "report";
  ASSERT_TRUE(GetParam().start(dir_.folder(), report));
  const std::string text = ReportOf(report);
  EXPECT_TRUE(text.starts_with(std::to_string(kStartLimit) + "\n")) << text;
  if (tarvex::test::KernelKeepsAskedSlices()) {
    EXPECT_EQ(tarvex::test::SliceOf(report).value_or(-2), start_slice_) << text;
  } else {
    std::printf("this kernel has no time slices of a thread's choice: only the limit is checked\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ChildStartBy,
                         testing::Values(
                             // The browser of the About box's link.
                             StartCase{"WinExec",
                                       [](const std::string&, const std::string& report) {
                                         const std::string line = std::string("sh -c \"") +
                                                                  kReport + "\" sh \"" + report +
                                                                  "\"";
                                         return WinExec(line.c_str(), 1) > 31;
                                       }},
                             // The desktop's opener, found in PATH as the program finds it.
                             StartCase{"ShellExecute",
                                       [](const std::string& bin, const std::string& report) {
                                         const std::string opener = bin + "xdg-open";
                                         std::ofstream(opener) << "#!/bin/sh\n" << kReport << "\n";
                                         ::chmod(opener.c_str(), 0755);
                                         tarvex::test::ScopedEnv env;
                                         env.Set("PATH", bin + ":" + std::getenv("PATH"));
                                         return ShellExecuteA(nullptr, "open", report.c_str(),
                                                              nullptr, nullptr, 1) > 32;
                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChildStart, SaysWhyAProgramCannotStart) {
  const std::string not_runnable = dir_.folder() + "plain";
  std::ofstream(not_runnable) << "text\n";
  struct Case {
    std::string program;
    int error;
  };
  for (const Case& c : {Case{dir_.folder() + "missing", ENOENT},
                        Case{"tarvex-no-such-program", ENOENT}, Case{not_runnable, EACCES}}) {
    char* argv[] = {const_cast<char*>(c.program.c_str()), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(StartChild(argv, false, &pid), c.error) << c.program;
  }
}

}  // namespace
