// A serial indicator on the program's own Qt window system: the simulator
// plays weight frames into a pseudo-terminal, the reader thread cuts them, the
// posted frames reach the weight parser through the Qt event loop; modem-line
// changes reach the title and a pulled device reaches the log the same way.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/tessmarkview.h"
#include "e2e/tcp_qt_loop.h"
#include "indicator/comm.h"
#include "indicator/tessmarkdoc.h"
#include "platform/qt/window_system.h"
#include "settings/devprofile.h"
#include "support/indicator_simulator.h"
#include "support/message_box_recorder.h"
#include "support/pty_modem_lines.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace {

QtWindowSystem* Windows() {
  return tarvex::test::E2eWindowSystem();
}

class QtSerialIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TARVEX_COMMON_APPDATA", data.path().c_str(), 1);
    view.SetHost(Windows());
    doc.AddView(&view);
    // The built-in profile, whose frame layout the simulator writes.
    CDevProfile profile;
    profile.Compile(doc.ProfileBlock);
    doc.Settings.Port = pty.slave_path().c_str();
  }
  void TearDown() override {
    delete doc.Comm;
    doc.Comm = nullptr;
    doc.RemoveView(&view);
    Windows()->WindowGone(&view);
  }

  static bool RunUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
    return tarvex::test::RunQtUntil(done, timeout_ms);
  }
  std::string Title() const { return doc.GetTitle().str(); }

  tarvex::test::MessageBoxRecorder boxes;
  tarvex::test::TempDir data;
  tarvex::test::PtyPair pty;
  CTessmarkDoc doc;
  CTessmarkView view;
};

TEST_F(QtSerialIndicatorTest, SimulatedWeightsReachTheParser) {
  ASSERT_TRUE(doc.StartCommunications());
  tarvex::test::IndicatorSimulator sim(pty.master());
  sim.Start({tarvex::test::WeightFrame({}, 1200), tarvex::test::WeightFrame({}, 24500)}, 200, 0);
  ASSERT_TRUE(RunUntil([&] { return doc.Weight.Value == 1200.0; })) << doc.Weight.Value;
  ASSERT_TRUE(RunUntil([&] { return doc.Weight.Value == 24500.0; })) << doc.Weight.Value;
  EXPECT_EQ(doc.UnitIndex, 2) << "the 'k' at position 16 is kilograms";
  sim.Stop();
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(QtSerialIndicatorTest, ModemLinesAndALostPortReachTheWindow) {
  tarvex::test::ScopedModemLines lines(MS_DSR_ON);
  ASSERT_TRUE(doc.StartCommunications());
  ASSERT_TRUE(RunUntil([&] { return Title().ends_with("9600,N,8,1  DSR"); })) << Title();
  lines.Set(MS_DSR_ON | MS_CTS_ON);
  ASSERT_TRUE(RunUntil([&] { return Title().ends_with("9600,N,8,1  CTS DSR"); })) << Title();

  pty.HangUp();
  const std::string lost = "Port " + pty.slave_path() + " lost: The device has been removed.";
  ASSERT_TRUE(RunUntil([&] { return view.LogCtrl.GetText().find(lost) != std::string::npos; }))
      << view.LogCtrl.GetText();
}

TEST_F(QtSerialIndicatorTest, MissingPortFailsTheStartWithOneMessage) {
  doc.Settings.Port = (data / "ttyUSB9").string().c_str();
  EXPECT_FALSE(doc.StartCommunications());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text.str(),
            "Communications error starting port: " + (data / "ttyUSB9").string() + "\r\n" +
                std::strerror(ENOENT));
}

}  // namespace
