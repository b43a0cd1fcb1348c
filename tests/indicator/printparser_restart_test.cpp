// The close-and-reopen after a failed plug-in write: queued behind the current
// message, then logged, a 3-second wait, and the command that opens the
// configured indicators posted to the main window.
#include "indicator/printparser_restart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/tessmark_app.h"
#include "indicator/capdll.h"
#include "platform/core/messagebox.h"
#include "platform/module/plugin_note.h"
#include "platform/window/winapp.h"
#include "printparser_log.h"
#include "support/poll_loop.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

class RecordingWindow : public CWnd {
 public:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_COMMAND) commands.push_back(LOWORD(wp));
    return CWnd::WindowProc(msg, wp, lp);
  }
  std::vector<UINT> commands;
};

// A main window on a message loop of its own, with the application log.
class IndicatorRestartTest : public ::testing::Test {
 protected:
  IndicatorRestartTest() {
    main_window.SetHost(&loop);
    app.m_pMainWnd = &main_window;
  }
  ~IndicatorRestartTest() override {
    app.m_pMainWnd = nullptr;
    loop.Forget(&main_window);
  }
  bool RunUntilReopened() {
    return loop.RunUntil([&] { return !main_window.commands.empty(); }, 6000ms);
  }

  tarvex::test::TempDir dir;
  tarvex::test::AppLogFile log{dir.path() / "log.txt"};
  tarvex::test::PollLoop loop;
  CWinApp app;
  RecordingWindow main_window;
};

TEST_F(IndicatorRestartTest, RunsFromTheMessageLoopThenAsksForTheIndicators) {
  ASSERT_TRUE(PostIndicatorRestart(&main_window));
  EXPECT_TRUE(log.Lines().empty());  // nothing happens inside the parse

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunUntilReopened());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3000ms);
  EXPECT_EQ(main_window.commands, std::vector<UINT>{11000});

  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Closing indicators...",
                                                   "Indicators Closed, Sleeping 3 seconds...",
                                                   "Sleep finished, Starting Indicators..."}));
}

// A document that has no view (closed, or never given one) still has every
// indicator closed and reopened: the request goes through the main window.
TEST_F(IndicatorRestartTest, ADocumentWithoutAViewStillRestarts) {
  CWnd no_view;
  ASSERT_TRUE(PostIndicatorRestart(&no_view));
  ASSERT_TRUE(RunUntilReopened());
  EXPECT_EQ(main_window.commands, std::vector<UINT>{11000});
  EXPECT_EQ(log.Lines().size(), 3u);
}

// Two indicators' tickets are refused before the restart has run (the second
// inside the first one's box, and the restart waits for the box): one restart
// closes and reopens them all; a second would open every indicator twice.
TEST_F(IndicatorRestartTest, ASecondRequestBeforeTheRestartRanIsCoveredByIt) {
  ASSERT_TRUE(PostIndicatorRestart(&main_window));
  ASSERT_TRUE(PostIndicatorRestart(&main_window));
  ASSERT_TRUE(RunUntilReopened());
  // Whatever was posted meanwhile has run in the same turn of the loop.
  loop.RunFor(50ms);
  EXPECT_EQ(main_window.commands, std::vector<UINT>{11000});
  EXPECT_EQ(log.Lines().size(), 3u);

  // Asked for once the first has run, a restart runs again.
  ASSERT_TRUE(PostIndicatorRestart(&main_window));
  ASSERT_TRUE(loop.RunUntil([&] { return main_window.commands.size() == 2; }, 6000ms));
}

// A restart delivered by the loop of a message box, or by one a plug-in runs
// during its call, would free the documents that the handler below still uses:
// it waits until the box has closed and the call has returned.
TEST_F(IndicatorRestartTest, WaitsForBoxesAndPlugInCalls) {
  const CString saved_program_folder = ProgramFolder;
  ProgramFolder = TARVEX_TEST_PROGRAM_DIR;
  tarvex::test::ScopedEnv env;
  env.Set("TARVEX_TEST_PLUGIN_LOG", (dir.path() / "calls.txt").string());
  env.Set("TARVEX_TEST_PLUGIN_NOTE", "Busy");
  bool ran_inside = true;
  // The loop turns while the user reads the box, or while the plug-in waits.
  auto run_loop = [&] {
    loop.RunFor(500ms);
    ran_inside = !log.Lines().empty();
  };
  auto previous_box = SetMessageBoxHook([&](const MessageBoxCall&) {
    run_loop();
    return IDOK;
  });
  auto previous_note = SetPluginNoteHandler([&](int, const char*) { run_loop(); });
  struct Case {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"the program's box", [] { AfxMessageBox("Busy", MB_OK); }},
      {"a plug-in call",
       [] {
         auto* binding = new CCapDll("TestRecorder", 0);
         const CCaptureSettings settings;
         binding->Init("t", &settings, 0);
         const char* fields[20] = {};
         binding->WritePrt(fields, 20);
         binding->Retire();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main_window.commands.clear();
    log.Clear();
    ran_inside = true;
    ASSERT_TRUE(PostIndicatorRestart(&main_window));
    c.run();
    EXPECT_FALSE(ran_inside);
    ASSERT_TRUE(RunUntilReopened());
    EXPECT_EQ(main_window.commands, std::vector<UINT>{11000});
  }
  SetPluginNoteHandler(std::move(previous_note));
  SetMessageBoxHook(std::move(previous_box));
  ProgramFolder = saved_program_folder;
}

TEST(IndicatorRestart, NothingIsQueuedWithoutAWindowSystem) {
  CWnd lone;  // no host: no message loop to run the restart from
  EXPECT_FALSE(PostIndicatorRestart(&lone));
  EXPECT_FALSE(PostIndicatorRestart(nullptr));
}

}  // namespace
