// `scripts/run --data DIR` without a display, as a user runs it from a terminal:
// the program starts under the script's own virtual X server, the paths it
// shows are DIR's own, and Ctrl+C (SIGINT to the whole job) ends it with the
// program's own status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/at_scope_end.h"
#include "support/child_process.h"
#include "support/sanitized.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ScriptsRun, CtrlCUnderItsOwnXServerEndsWithTheProgramsStatusAndPathsNameTheDataFolder) {
  const fs::path program = fs::path(TARVEX_BINARY_DIR) / "Tarvex";
  ASSERT_TRUE(fs::exists(program)) << "the program is built with the tests: " << program;
  tarvex::test::TempDir root;
  const fs::path data = root / "data";
  fs::create_directories(data);
  fs::create_directories(root / "runtime");
  fs::permissions(root / "runtime", fs::perms::owner_all);
  // A build folder of this test's own holds the program (a link to the one
  // built) and the links the script makes to DIR; the building is done, so the
  // script's cmake calls do nothing here.
  const fs::path build = root / "build";
  fs::create_directories(build);
  fs::create_symlink(program, build / "Tarvex");
  const fs::path tools = root / "tools";
  fs::create_directories(tools);
  {
    std::ofstream cmake(tools / "cmake");
    cmake << "#!/bin/sh\nexit 0\n";
  }
  fs::permissions(tools / "cmake", fs::perms::owner_all);

  // setsid: a job of its own, as a terminal's foreground job is, which Ctrl+C
  // signals as a whole.
  std::vector<std::string> environment{"DISPLAY=",
                                       "WAYLAND_DISPLAY=",
                                       "QT_QPA_PLATFORM=",
                                       "PATH=" + tools.string() + ":" + std::getenv("PATH"),
                                       "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
                                       "XDG_CONFIG_HOME=" + root.folder()};
  // This test judges the program's own exit status. On a real X display Qt asks
  // the session bus for its desktop services, and libdbus keeps a buffer to the
  // end that the leak checker of the sanitizer build would turn into status 1;
  // the program's own leaks are checked by the tests that run it in process.
  if (tarvex::test::kSanitized) environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  tarvex::test::ChildProcess run(
      {"/usr/bin/setsid", std::string(TARVEX_SOURCE_DIR) + "/scripts/run", "--data", data.string(),
       "--build", build.string()},
      environment);
  ASSERT_GT(run.pid(), 0);
  // Whatever the outcome, nothing of the job outlives the test: a script still
  // running hands SIGTERM on to the program, whose end ends the X server.
  tarvex::test::AtScopeEnd end_job([&run] {
    if (run.Wait(0ms) != -1) return;
    run.Signal(SIGTERM);
    if (run.Wait(30000ms) == -1) ::kill(-run.pid(), SIGKILL);
  });

  // A first start without a configuration says where it looked, unattended.
  const std::string said = "[Tarvex] Cannot open [";
  ASSERT_TRUE(
      tarvex::test::WaitUntil([&] { return run.Errors().find(said) != std::string::npos; }, 120s))
      << run.Errors();
  const std::string errors = run.Errors();
  const size_t at = errors.find(said) + said.size();
  EXPECT_EQ(errors.substr(at, errors.find(']', at) - at), (data / "Tarvex.DDE_Cfg").string())
      << errors;
  EXPECT_EQ(errors.find("run-appdata"), std::string::npos) << errors;

  ASSERT_EQ(::kill(-run.pid(), SIGINT), 0);
  const int status = run.Wait(60000ms);
  EXPECT_NE(status, -1) << "still running after Ctrl+C";
  EXPECT_EQ(status, 0) << run.Errors();
  EXPECT_NE(run.Errors().find("Tarvex ends: SIGINT received."), std::string::npos) << run.Errors();
}

}  // namespace
