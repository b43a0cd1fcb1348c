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

TEST(IndicatorRestart, RunsFromTheMessageLoopThenAsksForTheIndicators) {
  tarvex::test::TempDir dir;
  tarvex::test::AppLogFile log(dir.path() / "log.txt");

  tarvex::test::PollLoop loop;
  CWinApp app;
  RecordingWindow main_window;
  main_window.SetHost(&loop);
  app.m_pMainWnd = &main_window;

  ASSERT_TRUE(PostIndicatorRestart(&main_window));
  EXPECT_TRUE(log.Lines().empty());  // nothing happens inside the parse

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(loop.RunUntil([&] { return !main_window.commands.empty(); }, 6000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3000ms);
  EXPECT_EQ(main_window.commands, std::vector<UINT>{11000});

  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Closing indicators...",
                                                   "Indicators Closed, Sleeping 3 seconds...",
                                                   "Sleep finished, Starting Indicators..."}));
  app.m_pMainWnd = nullptr;
  loop.Forget(&main_window);
}

TEST(IndicatorRestart, NothingIsQueuedWithoutAWindowSystem) {
  CWnd lone;  // no host: no message loop to run the restart from
  EXPECT_FALSE(PostIndicatorRestart(&lone));
  EXPECT_FALSE(PostIndicatorRestart(nullptr));
}

}  // namespace
