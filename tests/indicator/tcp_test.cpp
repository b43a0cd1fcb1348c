// TCP indicators against a loopback server: frames and tickets over the
// socket, the indicator closing and the connection coming back, refused and
// impossible connections, and where the echo requests go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "indicator/termsocket.h"
#include "resources/string_table.h"
#include "support/document_harness.h"
#include "support/frame_recorder.h"
#include "support/loopback_server.h"
#include "support/message_box_recorder.h"

namespace {

using std::chrono::milliseconds;
using tarvex::test::DocumentHarness;
using tarvex::test::LoopbackServer;
using tarvex::test::MessageBoxRecorder;

// Weight frames from LF to CR (4 to 24 bytes), tickets from STX to ETX.
DevProfileBlock TcpProfile() {
  tarvex::test::Framing framing;
  framing.print_start = "\x02";
  framing.print_end = "\x03";
  return tarvex::test::MakeProfile(framing);
}

class TcpIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.doc.Settings.Port = "TCP/IP";
    h.doc.Settings.IPAddress = "127.0.0.1";
    h.doc.Settings.TCPPort = server.port();
    h.doc.Settings.PingInterval = 0;
    h.doc.ConnType = CTessmarkDoc::ConnTcp;
    h.doc.ProfileBlock = TcpProfile();
  }

  // Starts the document and waits until the server has the connection.
  void StartConnected() {
    ASSERT_TRUE(h.doc.StartCommunications());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(h.loop.RunUntil([&] { return h.Status() == "Connected"; }, milliseconds(2000)));
  }

  // The reconnection runs on the loop, so the loop runs while the server waits.
  bool AcceptWhileRunning(milliseconds wait) {
    return h.loop.RunUntil([&] { return server.Accept(milliseconds(0)); }, wait);
  }

  std::string ConnectingLine() const {
    return "Connecting 127.0.0.1 port " + std::to_string(server.port());
  }

  DocumentHarness h;
  LoopbackServer server;
};

// Blocks as the indicator sends them, and what the view must be handed.
struct StreamCase {
  const char* name;
  std::vector<std::string> blocks;  // written one by one, the document reading in between
  std::vector<std::string> handed;
};

std::string Frames(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\n+0012" + std::to_string(i % 10) + ".5 kg\r";
  return s;
}

std::vector<std::string> FrameList(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("F:\n+0012" + std::to_string(i % 10) + ".5 kg\r");
  return v;
}

const std::string kTicket = "\x02TICKET 0042\r\nGROSS 1200 kg\r\nTARE 200 kg\r\n\x03";
const std::string kLongTicket = "\x02" + std::string(400, 'T') + "\x03";

class TcpStreamTest : public TcpIndicatorTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(TcpStreamTest, HandsEachFrameAndTicketToTheViewWhole) {
  StartConnected();
  for (const std::string& block : GetParam().blocks) {
    ASSERT_TRUE(server.Write(block));
    h.loop.RunFor(milliseconds(20));
  }
  const std::vector<std::string>& want = GetParam().handed;
  h.loop.RunUntil([&] { return h.view.handed.size() >= want.size(); }, milliseconds(2000));
  ASSERT_EQ(h.view.handed.size(), want.size());
  // Frames cut from one read are all announced before the view takes any of
  // them; each message still finds its own frame.
  EXPECT_EQ(h.view.handed, want);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TcpStreamTest,
    ::testing::Values(StreamCase{"frame_after_noise", {"noise\n123\r"}, {"F:\n123\r"}},
                      StreamCase{"frame_split_across_reads", {"\n1", "2", "3\r"}, {"F:\n123\r"}},
                      StreamCase{"ticket", {kTicket}, {"P:" + kTicket}},
                      StreamCase{"ticket_split_across_reads",
                                 {kTicket.substr(0, 7), kTicket.substr(7)},
                                 {"P:" + kTicket}},
                      StreamCase{"block_over_255_bytes", {Frames(30)}, FrameList(30)},
                      StreamCase{"ticket_over_255_bytes", {kLongTicket}, {"P:" + kLongTicket}},
                      StreamCase{"end_byte_above_0x7f_is_data_inside_a_ticket",
                                 {"\x02\x80\xFF\x03"},
                                 {"P:\x02\x80\xFF\x03"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpIndicatorTest, ClosedByTheIndicatorThenConnectsAgain) {
  StartConnected();
  EXPECT_EQ(h.CountLog(ConnectingLine()), 1);
  server.CloseConnection();
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.CountLog("Indicator disconnected") == 1; },
                              milliseconds(2000)));
  EXPECT_EQ(h.doc.Socket, nullptr);
  EXPECT_EQ(h.doc.Connected, 0);
  EXPECT_EQ(h.Status().rfind("Not Connected - ", 0), 0u) << h.Status();
  EXPECT_TRUE(h.loop.TimerArmed(&h.view, TIMER_RECONNECT));

  // 30 s later (300 ms here) the document connects again, and frames flow again.
  ASSERT_TRUE(AcceptWhileRunning(milliseconds(3000)));
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.Status() == "Connected"; }, milliseconds(2000)));
  EXPECT_EQ(h.CountLog(ConnectingLine()), 2);
  EXPECT_EQ(h.CountLog("Indicator disconnected"), 1) << "reported once";
  ASSERT_TRUE(server.Write("\n456\r"));
  ASSERT_TRUE(h.loop.RunUntil([&] { return !h.view.handed.empty(); }, milliseconds(2000)));
  EXPECT_EQ(h.view.handed.back(), "F:\n456\r");
}

TEST_F(TcpIndicatorTest, RefusedConnectionIsReportedAndRetried) {
  server.StopListening();
  ASSERT_TRUE(h.doc.StartCommunications());
  EXPECT_EQ(h.doc.Connected, 1) << "under way until the connect fails";
  const std::string error = "Socket Connect Error 10061 - Connection refused";
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.CountLog(error) == 1; }, milliseconds(2000)));
  EXPECT_EQ(h.doc.Socket, nullptr);
  EXPECT_EQ(h.doc.Connected, 0);
  EXPECT_EQ(h.Status(), "Not Connected - Connection refused");
  // Each attempt, 30 s apart (300 ms here), is logged once.
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.CountLog(error) >= 3; }, milliseconds(3000)));
  EXPECT_GE(h.CountLog(ConnectingLine()), 3);
}

TEST_F(TcpIndicatorTest, ConnectThatFailsAtOnceIsReportedAndRetriedToo) {
  // An empty address is refused before any packet is sent.
  h.doc.Settings.IPAddress = "";
  ASSERT_TRUE(h.doc.StartCommunications());
  EXPECT_EQ(h.doc.Socket, nullptr);
  EXPECT_EQ(h.doc.Connected, 0);
  EXPECT_EQ(h.CountLog("Socket Connect Error 10022 - Invalid argument"), 1);
  EXPECT_EQ(h.Status(), "Not Connected - Invalid argument");
  EXPECT_TRUE(h.loop.TimerArmed(&h.view, TIMER_RECONNECT));
  ASSERT_TRUE(h.loop.RunUntil(
      [&] { return h.CountLog("Socket Connect Error 10022 - Invalid argument") == 2; },
      milliseconds(2000)));
}

TEST_F(TcpIndicatorTest, SocketThatCannotBeCreatedShowsTheMessageOnce) {
  MessageBoxRecorder boxes;
  // Without a notifier host no socket can be created.
  SocketNotifierHost* host = SetSocketNotifierHost(nullptr);
  EXPECT_TRUE(h.doc.StartCommunications());
  SetSocketNotifierHost(host);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Socket creation failed.");
  EXPECT_EQ(h.doc.Socket, nullptr);
  EXPECT_EQ(h.doc.Connected, 0);
  h.loop.RunFor(milliseconds(400));
  EXPECT_EQ(boxes.calls().size(), 1u) << "nothing tries again";
  EXPECT_EQ(h.CountLog(ConnectingLine()), 0);
}

// The box's loop delivers a reset while the box is open, and the socket can be
// made by then: the connection that reset starts stands once the box closes.
TEST_F(TcpIndicatorTest, ResetDuringTheSocketBoxKeepsItsConnection) {
  SocketNotifierHost* host = SetSocketNotifierHost(nullptr);
  auto previous = SetMessageBoxHook([&](const MessageBoxCall&) {
    SetSocketNotifierHost(host);
    h.doc.ResetSocket();
    return IDOK;
  });
  EXPECT_TRUE(h.doc.StartCommunications());
  SetMessageBoxHook(std::move(previous));
  SetSocketNotifierHost(host);
  ASSERT_NE(h.doc.Socket, nullptr);
  ASSERT_TRUE(server.Accept());
  EXPECT_TRUE(h.loop.RunUntil([&] { return h.Status() == "Connected"; }, milliseconds(2000)));
}

// The echo target is the address the connection goes to.
struct TargetCase {
  const char* address_text;
  DWORD target;  // network byte order
};

void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << "address \"" << c.address_text << '"';
}

class EchoTargetTest : public TcpIndicatorTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(EchoTargetTest, IsWhereTheSocketConnects) {
  h.doc.Settings.IPAddress = GetParam().address_text;
  ASSERT_TRUE(h.doc.StartCommunications());
  EXPECT_EQ(h.doc.IndicatorAddress, GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(Addresses, EchoTargetTest,
                         ::testing::Values(TargetCase{"127.0.0.1", 0x0100007Fu},
                                           TargetCase{"127.1.2.3", 0x0302017Fu},
                                           // a name, not 0.0.0.0 from non-numeric parts
                                           TargetCase{"localhost", 0x0100007Fu}));

TEST_F(TcpIndicatorTest, TicketResponseGoesBackOverTheConnection) {
  // Good and bad response alike, so the check's outcome does not matter here.
  for (BYTE* response : {h.doc.ProfileBlock.GoodResponse, h.doc.ProfileBlock.BadResponse})
    std::memcpy(response, "ACK", 3);
  h.doc.ProfileBlock.GoodLen = h.doc.ProfileBlock.BadLen = 3;
  h.view.parse = true;
  StartConnected();
  ASSERT_TRUE(server.Write(kTicket));
  ASSERT_TRUE(h.loop.RunUntil([&] { return !h.view.handed.empty(); }, milliseconds(2000)));
  EXPECT_EQ(server.Read(3, milliseconds(1000)), "ACK");
}

TEST_F(TcpIndicatorTest, ResetClosesAndConnectsAgain) {
  StartConnected();
  h.view.PostMessage(WM_COMMAND, ID_RESET_SOCKET, 0);
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.CountLog("Reset Socket") == 1; }, milliseconds(2000)));
  EXPECT_TRUE(server.PeerClosed(milliseconds(1000)));
  ASSERT_TRUE(server.Accept());
  EXPECT_EQ(h.CountLog(ConnectingLine()), 2);
}

TEST_F(TcpIndicatorTest, DocumentGoingAwayWithALiveConnectionLeavesNothingBehind) {
  // Sanitizer builds catch a socket or thread left reaching into the freed document.
  auto* h2 = new DocumentHarness;
  h2->doc.Settings = h.doc.Settings;
  h2->doc.Settings.PingInterval = 1;
  h2->doc.ConnType = CTessmarkDoc::ConnTcp;
  h2->doc.ProfileBlock = TcpProfile();
  h2->doc.StartCommunications();
  ASSERT_TRUE(server.Accept());
  h2->loop.RunFor(milliseconds(50));
  delete h2;
  EXPECT_TRUE(server.PeerClosed(milliseconds(1000)));
}

}  // namespace
