// The whole program with its network output server: an indicator on a pty
// streams weights, its timed weights become client lines, and two clients of
// the server on the configured port receive them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainfrm.h"
#include "app/tessmark_app.h"
#include "e2e/tcp_qt_loop.h"
#include "support/end_program.h"
#include "support/indicator_simulator.h"
#include "support/loopback_server.h"
#include "support/message_box_recorder.h"
#include "support/pty_modem_lines.h"
#include "support/pty_pair.h"
#include "support/scoped_env.h"
#include "support/tcp_client.h"
#include "support/temp_dir.h"
#include "support/watch_data_folder.h"

namespace {

using tarvex::test::MessageBoxRecorder;
using tarvex::test::TcpClient;

// The lines of `text` that end in CR LF, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end + 2 - start));
  return lines;
}

class OutputServerApp : public testing::Test {
 protected:
  void SetUp() override {
    tarvex::test::E2eWindowSystem();
    for (const char* var : {"TARVEX_COMMON_APPDATA", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"})
      env_.Set(var, root_.path().string());
    data_ = root_.folder() + "Halvorik Scale Mfg/Tarvex_2_30/";
  }
  void TearDown() override {
    tarvex::test::EndProgram(app_);
    sim_.Stop();
  }

  // One pty indicator whose timed weights (every second) make client lines
  // "%g,%i", and the server on `port`.
  void WriteFolder(int port) {
    std::vector<CIndSettings> indicators(1);
    indicators[0].Name = "Scale 1";
    indicators[0].DDETopic = "SCALE1";
    indicators[0].Port = pty_.slave_path().c_str();
    indicators[0].OnThreshold.Unit = UnitKilogram;  // the document shows weights in kg
    indicators[0].OutputFlags = 4;
    indicators[0].TimedCount = 1;
    indicators[0].TimedUnit = 1;
    indicators[0].ClientLineOn = 1;
    indicators[0].ClientLineTemplate = "%g,%i";
    indicators[0].ClientWindowText = "7";
    CDevProfile profile;
    ASSERT_TRUE(tarvex::test::WriteDataFolder(data_, profile, indicators));
    CString saved = DataFolder;
    DataFolder = data_.c_str();
    CAppConfig config;
    config.Load();
    config.TCPServerPort = static_cast<SHORT>(port);
    ASSERT_TRUE(config.Save());
    DataFolder = saved;
  }

  static bool Run(const std::function<bool()>& done, std::vector<TcpClient*> clients = {},
                  int limit_ms = 5000) {
    return tarvex::test::RunQtUntil(
        [&] {
          for (TcpClient* c : clients) c->Pump();
          return done();
        },
        limit_ms);
  }

  tarvex::test::TempDir root_;
  tarvex::test::ScopedEnv env_;
  std::string data_;
  tarvex::test::PtyPair pty_;
  tarvex::test::ScopedModemLines lines_{MS_DSR_ON};
  MessageBoxRecorder boxes_;
  tarvex::test::IndicatorSimulator sim_{pty_.master()};
  CTessmarkApp app_;
};

TEST_F(OutputServerApp, TimedWeightsFromAPtyIndicatorReachTwoClients) {
  const int port = tarvex::test::UnusedLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(WriteFolder(port));
  ASSERT_TRUE(app_.InitInstance());
  ASSERT_TRUE(Run([] { return DdeServiceHsz != nullptr; }));
  sim_.Start({tarvex::test::WeightFrame({}, 1500)}, 200, 0);

  const std::string line = "      1500,7\r\n";  // two blanks, "%8g", ",", the client text
  TcpClient first(port);
  ASSERT_TRUE(first.connected()) << "the server listens on the configured port";
  ASSERT_TRUE(Run([&] { return Lines(first.received()).size() >= 3; }, {&first}))
      << first.received();
  // Lines made before the reading came may show another weight; the last ones show it.
  EXPECT_EQ(Lines(first.received()).back(), line);

  // The second client gets the history first (at most 30 lines), then the
  // same new lines as the first.
  TcpClient second(port);
  ASSERT_TRUE(second.connected());
  ASSERT_TRUE(Run([&] { return !Lines(second.received()).empty(); }, {&first, &second}));
  const size_t first_had = Lines(first.received()).size();
  const size_t second_had = Lines(second.received()).size();
  EXPECT_LE(second_had, 31u);
  ASSERT_TRUE(Run(
      [&] {
        return Lines(first.received()).size() >= first_had + 2 &&
               Lines(second.received()).size() >= second_had + 2;
      },
      {&first, &second}));
  EXPECT_EQ(Lines(first.received()).back(), line);
  EXPECT_EQ(Lines(second.received()).back(), line);
  EXPECT_TRUE(boxes_.calls().empty());
}

}  // namespace
