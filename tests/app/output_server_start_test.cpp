// The main frame starts the network output server on the configured port once
// the DDE service is registered, and logs what the server says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/logger.h"
#include "app/mainfrm.h"
#include "app/tessmark_app.h"
#include "netserver/netserver.h"
#include "support/event_loop.h"
#include "support/file_text.h"
#include "support/loopback_server.h"
#include "support/main_frame_fixture.h"
#include "support/message_box_recorder.h"
#include "support/tcp_client.h"
#include "support/temp_dir.h"

namespace {

using tarvex::test::PumpUntil;
using tarvex::test::TcpClient;

// The data folder and an empty log file exist before the frame is created; the logger is opened on
// that file afterwards. StartDdeServer posts the start and pumps until the service is registered,
// which is when the output server is started.
class OutputServerStart : public tarvex::test::MainFrameFixture<CTessmarkApp> {
 protected:
  void SetUp() override {
    DataFolder = dir_.folder().c_str();
    // The log file starts empty, so Log() returns "" when nothing has been logged, as
    // PortZeroKeepsItClosed expects.
    std::ofstream(dir_.folder() + "log.txt").flush();
    ASSERT_NO_FATAL_FAILURE(CreateMainFrame());
    theLogger = new CLogger((dir_.folder() + "log.txt").c_str());
  }
  void StartDdeServer() {
    frame_->PostMessage(WM_START_DDE_SERVER);
    ASSERT_TRUE(PumpUntil([] { return DdeServiceHsz != nullptr; }));
  }
  std::string Log() { return tarvex::test::FileText(dir_.folder() + "log.txt"); }

  tarvex::test::TempDir dir_;
};

TEST_F(OutputServerStart, ListensOnTheConfiguredPortAndLogsToTheLogFile) {
  int port = tarvex::test::UnusedLoopbackPort(32768);
  // Ports above 32767 are stored as negative numbers: this one takes that path.
  ASSERT_GT(port, 32767);
  // The cast wraps ports above 32767. For example, 40000 becomes 40000 - 65536 = -25536, and the
  // assertion checks that it went negative.
  app_.Config.TCPServerPort = static_cast<SHORT>(port);
  ASSERT_LT(app_.Config.TCPServerPort, 0);
  // Broadcast before the server exists. The client must still receive these 16 bytes first after
  // connecting.
  BroadcastLine("  before start\r\n", TRUE);
  StartDdeServer();

  TcpClient client(port);
  ASSERT_TRUE(client.connected());
  PumpUntil([&] { return client.Pump(), client.received().size() >= 16; });
  EXPECT_EQ(client.Take(), "  before start\r\n");
  // "A\r" is answered with 10 bytes: a newline, "SMA:1/1", a carriage return and a NUL.
  client.Send("A\r");
  ASSERT_TRUE(PumpUntil([&] { return client.Pump(), client.received().size() >= 10; }));
  EXPECT_EQ(client.Take(), std::string("\nSMA:1/1\r\0", 10));

  std::string log = Log();
  EXPECT_NE(log.find("HTTP Server Started: "), std::string::npos) << log;
  // The log names the port as its unsigned value, e.g. 40000, not the stored negative number.
  EXPECT_NE(log.find("] on port " + std::to_string(port) + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Connection accepted on socket "), std::string::npos) << log;
}

TEST_F(OutputServerStart, PortZeroKeepsItClosed) {
  app_.Config.TCPServerPort = 0;
  StartDdeServer();
  // With port 0 no client exists and nothing at all is logged.
  EXPECT_EQ(GetFirstClient(), nullptr);
  EXPECT_EQ(Log(), "");
}

TEST_F(OutputServerStart, APortInUseIsLoggedAndTheProgramGoesOn) {
  // The holder keeps the port bound, so the server's bind fails. The service must still register.
  tarvex::test::LoopbackServer holder;
  app_.Config.TCPServerPort = static_cast<SHORT>(holder.port());
  StartDdeServer();
  EXPECT_NE(Log().find("bind() error : Address already in use"), std::string::npos) << Log();
  EXPECT_NE(DdeServiceHsz, nullptr);
}

}  // namespace
