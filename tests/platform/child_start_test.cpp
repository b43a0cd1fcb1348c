// Children the program starts get the limit of open files and the scheduling
// the program itself started with, not the raised limit and the short time
// slices it takes for itself.
#include "platform/core/child_start.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/shell/browser.h"
#include "platform/window/shellapi.h"
#include "support/at_scope_end.h"
#include "support/scoped_env.h"
#include "support/start_limits_scope.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// Writes its soft limit of open files and its time slice to the file `$1`,
// whole once it is there.
const std::string kReport = tarvex::test::StartLimitsReport("$1");

class ChildStart : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(limits_.Start()); }

  tarvex::test::StartLimitsScope limits_;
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
  ASSERT_TRUE(tarvex::test::WaitUntil([&] { return std::filesystem::exists(report); }, 10s))
      << "the child wrote no report";
  limits_.ExpectStartLimitsIn(report);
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

// The program ignores SIGPIPE and SIGXFSZ to hear of a broken pipe and a
// file-size limit through the write's error; a child it starts takes them as
// it would when started on its own, in either mode.
TEST_F(ChildStart, GivesTheChildTheDefaultActionOfWhatTheProgramIgnores) {
  struct sigaction ignore {
  }, pipe_before{}, size_before{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &pipe_before);
  ::sigaction(SIGXFSZ, &ignore, &size_before);
  const tarvex::test::AtScopeEnd restore([&] {
    ::sigaction(SIGPIPE, &pipe_before, nullptr);
    ::sigaction(SIGXFSZ, &size_before, nullptr);
  });
  for (const bool own_session : {false, true}) {
    const std::string report = dir_.folder() + (own_session ? "own" : "shared");
    const std::string script = "grep SigIgn /proc/self/status > \"$1.part\"; mv \"$1.part\" \"$1\"";
    char* argv[] = {const_cast<char*>("/bin/sh"),      const_cast<char*>("-c"),
                    const_cast<char*>(script.c_str()), const_cast<char*>("sh"),
                    const_cast<char*>(report.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(StartChild(argv, own_session, &pid), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::ifstream in(report);
    std::string label, mask;
    in >> label >> mask;
    ASSERT_EQ(label, "SigIgn:") << report;
    const unsigned long long ignored = std::stoull(mask, nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "own session " << own_session;
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << "own session " << own_session;
  }
}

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
