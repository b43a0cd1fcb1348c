// The close-and-reopen after a failed plug-in write: queued behind the current
// message, then logged, a 3-second wait, and the command that opens the
// configured indicators posted to the main window.
#include "indicator/printparser_restart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/window/winapp.h"
#include "printparser_log.h"
#include "support/poll_loop.h"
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

TEST(IndicatorRestart, NothingIsQueuedWithoutAWindowSystem) {
  CWnd lone;  // no host: no message loop to run the restart from
  EXPECT_FALSE(PostIndicatorRestart(&lone));
  EXPECT_FALSE(PostIndicatorRestart(nullptr));
}

}  // namespace
