// TCP and watched-folder indicators on the program's own Qt window system:
// socket notifications, posted commands and timers (30 s and 200 ms periods
// shortened by TARVEX_TIMER_SCALE) all arrive through the Qt event loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "e2e/tcp_qt_loop.h"
#include "platform/qt/window_system.h"
#include "support/document_harness.h"
#include "support/file_text.h"
#include "support/frame_recorder.h"
#include "support/loopback_server.h"
#include "support/message_box_recorder.h"
#include "support/temp_dir.h"

namespace {

using std::chrono::milliseconds;
using tarvex::test::LoopbackServer;
using tarvex::test::RecordingView;
using tarvex::test::TempDir;

class QtIndicatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { windows = tarvex::test::E2eWindowSystem(); }

  void SetUp() override {
    ::setenv("TARVEX_COMMON_APPDATA", data.path().c_str(), 1);
    view.SetHost(windows);
    doc.AddView(&view);
  }
  void TearDown() override {
    doc.StopFileWatch();
    doc.CloseSocket();
    doc.RemoveView(&view);
    windows->WindowGone(&view);
  }

  static bool RunUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
    return tarvex::test::RunQtUntil(done, timeout_ms);
  }
  int CountLog(const std::string& text) const {
    return static_cast<int>(tarvex::test::CountOf(view.LogCtrl.GetText(), text));
  }

  static QtWindowSystem* windows;
  tarvex::test::MessageBoxRecorder boxes;
  TempDir data;
  CTessmarkDoc doc;
  RecordingView view;
};

QtWindowSystem* QtIndicatorTest::windows = nullptr;

TEST_F(QtIndicatorTest, TcpFramesFlowAndALostConnectionComesBack) {
  LoopbackServer server;
  doc.Settings.IPAddress = "127.0.0.1";
  doc.Settings.TCPPort = server.port();
  doc.ConnType = 1;
  doc.ProfileBlock = tarvex::test::MakeProfile({});  // LF to CR, 4 to 24 bytes
  ASSERT_TRUE(doc.StartCommunications());
  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(server.Write("\n1200 kg\r"));
  ASSERT_TRUE(RunUntil([&] { return !view.handed.empty(); }));
  EXPECT_EQ(view.handed[0], "F:\n1200 kg\r");

  server.CloseConnection();
  ASSERT_TRUE(RunUntil([&] { return CountLog("Indicator disconnected") == 1; }));
  // The 30 s reconnection, 300 ms at this time scale.
  ASSERT_TRUE(RunUntil([&] { return server.Accept(milliseconds(0)); }));
  ASSERT_TRUE(server.Write("\n1300 kg\r"));
  ASSERT_TRUE(RunUntil([&] { return view.handed.size() == 2; }));
  EXPECT_EQ(view.handed[1], "F:\n1300 kg\r");
  EXPECT_EQ(CountLog("Connecting 127.0.0.1 port " + std::to_string(server.port())), 2);
}

TEST_F(QtIndicatorTest, WatchedFolderTakesADroppedFileAndRetriesAnEmptyOne) {
  TempDir drop;
  doc.Settings.WatchFile = (drop / "*").string();
  doc.ConnType = 2;
  doc.ProfileBlock.Delimiters[0] = '\n';
  doc.ProfileBlock.DelimiterLen = 1;
  ASSERT_TRUE(doc.StartCommunications());
  EXPECT_EQ(doc.Settings.WatchFile.str(), (drop / "*.DAT").string());
  RunUntil([] { return false; }, 100);  // the watch thread settles on the folder
  tarvex::test::WriteBytes(drop / "t.DAT", {});
  // Empty: looked at again every 200 ms (2 ms here) and left in place.
  ASSERT_TRUE(RunUntil([&] { return view.Count(ViewCall::ScanWatchDirectory) >= 5; }));
  EXPECT_TRUE(std::filesystem::exists(drop / "t.DAT"));
  tarvex::test::WriteBytes(drop / "t.DAT", {'4', '2', '\n'});
  ASSERT_TRUE(RunUntil([&] { return !std::filesystem::exists(drop / "t.DAT"); }));
}

}  // namespace
