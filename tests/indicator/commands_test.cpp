// What the Commands menu and the poll timer send to an indicator: the bytes that
// reach a pseudo-terminal and a loopback TCP indicator, which items are offered,
// and when nothing goes out (no connection, a ticket coming in, no period).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/document_harness.h"
#include "support/frame_recorder.h"
#include "support/loopback_server.h"
#include "support/pty_pair.h"

namespace {

using std::chrono::milliseconds;
using tarvex::test::DocumentHarness;
using tarvex::test::LoopbackServer;
using tarvex::test::PtyPair;

constexpr UINT ID_ZERO = 32779;
constexpr UINT ID_CUSTOM1 = 32784;
constexpr UINT ID_CUSTOM10 = 32792;

void SetCommand(DevProfileBlock& p, int n, const std::string& bytes) {
  std::memcpy(p.Commands[n], bytes.data(), bytes.size());
  p.CommandLen[n] = static_cast<int>(bytes.size());
}

// Tickets from STX to ETX; every command n is "C<n>\r"; the weight request is "P\r".
DevProfileBlock CommandProfile() {
  tarvex::test::Framing framing;
  framing.print_start = "\x02";
  framing.print_end = "\x03";
  DevProfileBlock p = tarvex::test::MakeProfile(framing);
  for (int n = 0; n < DevProfileBlock::kCommandCount; ++n) {
    SetCommand(p, n, "C" + std::to_string(n) + "\r");
  }
  std::memcpy(p.Enquiry, "P\r", 2);
  p.EnquiryLen = 2;
  return p;
}

// The indicator end of one connection type.
class Indicator {
 public:
  virtual ~Indicator() = default;
  // Starts `h.doc` connected to this indicator.
  virtual void Start(DocumentHarness& h) = 0;
  // What the indicator received within `wait` (until `count` bytes came).
  virtual std::string Read(DocumentHarness& h, size_t count, milliseconds wait) = 0;
  virtual bool Write(const std::string& bytes) = 0;
};

class SerialIndicator : public Indicator {
 public:
  void Start(DocumentHarness& h) override {
    h.doc.Settings.Port = pty_.slave_path().c_str();
    h.doc.ConnType = 0;
    ASSERT_TRUE(h.doc.StartCommunications());
  }
  std::string Read(DocumentHarness& h, size_t count, milliseconds wait) override {
    std::string got;
    h.loop.RunUntil(
        [&] {
          got += pty_.Read(4096, milliseconds(5));
          return got.size() >= count;
        },
        wait);
    return got;
  }
  bool Write(const std::string& bytes) override { return pty_.Write(bytes); }

 private:
  PtyPair pty_;
};

class TcpIndicator : public Indicator {
 public:
  void Start(DocumentHarness& h) override {
    h.doc.Settings.Port = "TCP/IP";
    h.doc.Settings.IPAddress = "127.0.0.1";
    h.doc.Settings.TCPPort = server.port();
    h.doc.Settings.PingInterval = 0;
    h.doc.ConnType = 1;
    ASSERT_TRUE(h.doc.StartCommunications());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(h.loop.RunUntil([&] { return h.Status() == "Connected"; }, milliseconds(2000)));
  }
  std::string Read(DocumentHarness& h, size_t count, milliseconds wait) override {
    std::string got;
    h.loop.RunUntil(
        [&] {
          got += server.Read(1 << 16, milliseconds(5));
          return got.size() >= count;
        },
        wait);
    return got;
  }
  bool Write(const std::string& bytes) override { return server.Write(bytes); }

  LoopbackServer server;
};

struct Transport {
  const char* name;
  std::unique_ptr<Indicator> (*make)();
};

class CommandsTest : public testing::TestWithParam<Transport> {
 protected:
  // Timers at their own periods: the poll interval is what is measured.
  CommandsTest() : h(1), indicator(GetParam().make()) { h.doc.ProfileBlock = CommandProfile(); }

  DocumentHarness h;
  std::unique_ptr<Indicator> indicator;
};

TEST_P(CommandsTest, EachMenuItemSendsItsCommandBytes) {
  indicator->Start(h);
  std::string want;
  for (UINT id = ID_ZERO; id < ID_CUSTOM10; ++id) {
    ASSERT_TRUE(h.view.RouteCommand(id)) << id;
    want += "C" + std::to_string(id - ID_ZERO) + "\r";
  }
  EXPECT_EQ(indicator->Read(h, want.size(), milliseconds(2000)), want);
  // Custom command 10 and the counting and sound items send nothing.
  for (UINT id : {ID_CUSTOM10, 32793u, 32794u}) EXPECT_TRUE(h.view.RouteCommand(id)) << id;
  h.doc.SendCommand(14);
  EXPECT_EQ(indicator->Read(h, 5, milliseconds(200)), "C14\r");
}

TEST_P(CommandsTest, PollRequestsFollowTheIntervalAndPauseForATicket) {
  h.doc.ProfileBlock.OnDemand = 1;
  h.doc.ProfileBlock.PollInterval = 40;
  h.view.parse = true;  // the parsed ticket ends the pause
  indicator->Start(h);
  // About 12 periods in half a second; the loop may be late, never early.
  std::string polls = indicator->Read(h, 1000, milliseconds(500));
  const size_t count = polls.size() / 2;
  for (size_t i = 0; i + 1 < polls.size(); i += 2) ASSERT_EQ(polls.substr(i, 2), "P\r");
  EXPECT_GE(count, 4u);
  EXPECT_LE(count, 14u);

  // A ticket begins: no request may fall into it until it has ended.
  ASSERT_TRUE(indicator->Write("\x02TICKET 1\r\n"));
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.doc.CaptureIdle.load() == 0; }, milliseconds(2000)));
  indicator->Read(h, 1000, milliseconds(10));  // a request that crossed the ticket's start
  EXPECT_EQ(indicator->Read(h, 1, milliseconds(300)), "");
  ASSERT_TRUE(indicator->Write("GROSS 12.5\r\n\x03"));
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.doc.CaptureIdle.load() == 1; }, milliseconds(2000)));
  EXPECT_EQ(indicator->Read(h, 2, milliseconds(500)), "P\r");
}

TEST_P(CommandsTest, NoPollTimerWithoutAPositiveInterval) {
  for (SHORT interval : {SHORT(0), SHORT(-5)}) {
    DocumentHarness other(1);
    other.doc.ProfileBlock = CommandProfile();
    other.doc.ProfileBlock.OnDemand = 1;
    other.doc.ProfileBlock.PollInterval = interval;
    auto end = GetParam().make();
    end->Start(other);
    EXPECT_FALSE(other.loop.TimerArmed(&other.view, TIMER_POLL)) << interval;
    EXPECT_EQ(end->Read(other, 1, milliseconds(100)), "") << interval;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Connections, CommandsTest,
    testing::Values(Transport{"Serial",
                              [] { return std::unique_ptr<Indicator>(new SerialIndicator); }},
                    Transport{"Tcp", [] { return std::unique_ptr<Indicator>(new TcpIndicator); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandsMenu, ItemsAreOfferedOnlyForCommandsTheProfileHas) {
  DocumentHarness h;
  h.doc.ProfileBlock = CommandProfile();
  h.doc.ProfileBlock.CommandLen[0] = 0;  // no zero command
  h.doc.ProfileBlock.CommandLen[7] = 0;  // custom 3 empty, custom 2 defined
  h.doc.ProfileBlock.CommandLen[12] = -1;
  auto enabled = [&](UINT id) {
    CCmdUI ui(id);
    EXPECT_TRUE(h.view.RouteCmdUI(&ui)) << id;
    return ui.enabled == TRUE;
  };
  EXPECT_FALSE(enabled(ID_ZERO));
  EXPECT_TRUE(enabled(ID_ZERO + 1));
  EXPECT_TRUE(enabled(ID_CUSTOM1 + 1)) << "Command 2";
  EXPECT_FALSE(enabled(ID_CUSTOM1 + 2)) << "Command 3";
  EXPECT_FALSE(enabled(ID_CUSTOM1 + 7)) << "Command 8, negative length";
  EXPECT_FALSE(enabled(ID_CUSTOM10)) << "an item that does nothing";
  CCmdUI other(32793);
  EXPECT_FALSE(h.view.RouteCmdUI(&other)) << "the counting item is not the commands' business";
}

TEST(CommandsTcp, NothingIsSentWhileTheConnectionIsComingBack) {
  DocumentHarness h;  // the 30 s reconnection takes 300 ms
  h.doc.ProfileBlock = CommandProfile();
  TcpIndicator indicator;
  indicator.Start(h);
  indicator.server.CloseConnection();
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.CountLog("Indicator disconnected") == 1; },
                              milliseconds(2000)));
  h.view.RouteCommand(ID_ZERO + 2);  // Gross
  ASSERT_TRUE(h.loop.RunUntil([&] { return indicator.server.Accept(milliseconds(0)); },
                              milliseconds(3000)));
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.Status() == "Connected"; }, milliseconds(2000)));
  h.view.RouteCommand(ID_ZERO + 3);  // Tare
  EXPECT_EQ(indicator.Read(h, 3, milliseconds(1000)), "C3\r") << "the earlier Gross is gone";
}

}  // namespace
