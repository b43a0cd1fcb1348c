// The whole program with its network output server: an indicator on a pty
// streams weights, its timed weights become client lines, and two clients of
// the server on the configured port receive them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/mainfrm.h"
#include "app/tessmark_app.h"
#include "e2e/tcp_qt_loop.h"
#include "netserver/netserver.h"
#include "support/file_text.h"
#include "support/indicator_simulator.h"
#include "support/loopback_server.h"
#include "support/message_box_recorder.h"
#include "support/program_fixture.h"
#include "support/pty_modem_lines.h"
#include "support/pty_pair.h"
#include "support/scoped_env.h"
#include "support/served_clients.h"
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

class OutputServerApp : public tarvex::test::ProgramTest {
 protected:
  void TearDown() override {
    ProgramTest::TearDown();
    sim_.Stop();
  }

  // One pty indicator whose timed weights (every second) make client lines
  // "%g,%i", and the server on `port`; the program logs into "log.txt".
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
    ASSERT_NO_FATAL_FAILURE(ProgramTest::WriteFolder(profile, indicators));
    CString saved = DataFolder;
    DataFolder = data_.c_str();
    CAppConfig config;
    config.Load();
    config.TCPServerPort = static_cast<SHORT>(port);
    ASSERT_TRUE(config.Save());
    DataFolder = saved;
  }

  // The program with the server on `port`, and the indicator showing 1500 kg.
  void StartProgram(int port) {
    ASSERT_NO_FATAL_FAILURE(WriteFolder(port));
    ASSERT_TRUE(app_.InitInstance());
    ASSERT_TRUE(Run([] { return DdeServiceHsz != nullptr; }));
    sim_.Start({tarvex::test::WeightFrame({}, 1500)}, 200, 0);
  }

  size_t LogLines() const {
    return tarvex::test::CountOf(tarvex::test::FileText(data_ + "log.txt"), "\n");
  }

  static bool Run(const std::function<bool()>& done, std::vector<TcpClient*> clients = {},
                  int limit_ms = 10000) {
    return tarvex::test::RunQtUntil(
        [&] {
          for (TcpClient* c : clients) c->Pump();
          return done();
        },
        limit_ms);
  }

  tarvex::test::PtyPair pty_;
  tarvex::test::ScopedModemLines lines_{MS_DSR_ON};
  tarvex::test::IndicatorSimulator sim_{pty_.master()};
};

TEST_F(OutputServerApp, TimedWeightsFromAPtyIndicatorReachTwoClients) {
  const int port = tarvex::test::UnusedLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(StartProgram(port));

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

TEST_F(OutputServerApp, OneHostsIdleConnectionsShutNoOtherClientOut) {
  const int port = tarvex::test::UnusedLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(StartProgram(port));
  const std::string line = "      1500,7\r\n";
  TcpClient first(port);
  ASSERT_TRUE(Run([&] { return Lines(first.received()).size() >= 3; }, {&first}));
  ASSERT_EQ(Lines(first.received()).back(), line);

  // One host opens as many connections as the server serves and sends nothing.
  std::vector<std::unique_ptr<TcpClient>> idle;
  std::vector<TcpClient*> pumped{&first};
  for (int i = 0; i < 64; ++i) {
    idle.push_back(std::make_unique<TcpClient>(port, 0, "127.0.0.2"));
    ASSERT_TRUE(idle.back()->connected());
    pumped.push_back(idle.back().get());
  }
  ASSERT_TRUE(Run(
      [&] {
        return tarvex::test::ServedClients() + tarvex::test::ClosedCount(idle) == 1 + idle.size();
      },
      pumped));
  EXPECT_EQ(tarvex::test::ServedClients(), 1u + 8u) << "the first client and the host's share";

  // A client of another host asks for the display and is answered.
  TcpClient other(port, 0, "127.0.0.3");
  ASSERT_TRUE(other.connected());
  other.Send("D\r");
  pumped.push_back(&other);
  const std::string display("\n    \r\0", 7);
  EXPECT_TRUE(Run([&] { return other.received().find(display) != std::string::npos; }, pumped))
      << other.received();
  EXPECT_FALSE(other.closed());

  // The clients that were there keep their lines.
  std::vector<size_t> had;
  for (TcpClient* c : pumped) had.push_back(Lines(c->received()).size());
  ASSERT_TRUE(Run(
      [&] {
        for (size_t i = 0; i < pumped.size(); ++i) {
          if (!pumped[i]->closed() && Lines(pumped[i]->received()).size() < had[i] + 2)
            return false;
        }
        return true;
      },
      pumped));
  for (TcpClient* c : pumped) {
    if (c->closed()) {
      EXPECT_EQ(c->received(), "") << "turned away without a byte";
      continue;
    }
    EXPECT_EQ(Lines(c->received()).back(), line);
  }
  EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(OutputServerApp, AFloodOfConnectionsLeavesTheIndicatorTheClientAndTheLogAlone) {
  const int port = tarvex::test::UnusedLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(StartProgram(port));
  TcpClient first(port);
  ASSERT_TRUE(Run([&] { return Lines(first.received()).size() >= 3; }, {&first}));
  ASSERT_EQ(Lines(first.received()).back(), "      1500,7\r\n");
  const size_t log_before = LogLines();

  // 2,000 connection attempts in waves of 100; the waves stay until the
  // server has served the most it serves and turned the rest away. Halfway
  // the indicator shows another weight.
  constexpr int kWaves = 20;
  constexpr int kWave = 100;
  const auto flood_start = std::chrono::steady_clock::now();
  for (int wave = 0; wave < kWaves; ++wave) {
    if (wave == kWaves / 2) {
      sim_.Stop();
      sim_.Start({tarvex::test::WeightFrame({}, 2500)}, 200, 0);
    }
    std::vector<std::unique_ptr<TcpClient>> clients;
    std::vector<TcpClient*> pumped{&first};
    for (int i = 0; i < kWave; ++i) {
      // Each from a host of its own, so the cap is what turns the later ones away.
      clients.push_back(std::make_unique<TcpClient>(port, 0, tarvex::test::LoopbackHost(i)));
      pumped.push_back(clients.back().get());
    }
    ASSERT_TRUE(Run(
        [&] {
          // By the last wave the indicator's new weight has reached the client.
          if (wave == kWaves - 1 && Lines(first.received()).back() != "      2500,7\r\n")
            return false;
          return tarvex::test::ServedClients() == 64 &&
                 tarvex::test::ClosedCount(clients) == size_t{kWave - 63};
        },
        pumped))
        << "wave " << wave;
    clients.clear();
    ASSERT_TRUE(Run([] { return tarvex::test::ServedClients() == 1; }, {&first}));
  }
  const auto flood_time = std::chrono::steady_clock::now() - flood_start;

  // After the flood a new client is served: the history first, then new lines.
  TcpClient later(port);
  ASSERT_TRUE(Run([&] { return Lines(later.received()).size() >= 32; }, {&first, &later}));
  EXPECT_EQ(Lines(later.received()).back(), "      2500,7\r\n");

  // A handful of lines one by one, then sums: at most two a minute (600 ms
  // with the program's timers 100 times faster) of the flood and the next.
  const long long flood_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(flood_time).count();
  const size_t minutes = static_cast<size_t>(flood_ms / 600 + 2);
  const size_t grown = LogLines() - log_before;
  EXPECT_LE(grown, 8 + 2 * minutes) << "the flood took " << flood_ms << " ms";
  std::printf("2,000 connection attempts in %lld ms: the log grew by %zu lines\n", flood_ms, grown);
  EXPECT_TRUE(boxes_.calls().empty());
}

}  // namespace
