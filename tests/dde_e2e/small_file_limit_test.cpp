// The whole program under a hard limit of open files too small for both
// listeners' full caps: flooded on the network server and the DDE service at
// once, it lives on, the flood takes no more than the listeners' fewest places
// (the descriptors the program keeps for itself stay free), its pty
// indicator's frames go on reaching a DDE client, and after the flood a new
// network client and a new conversation are served.
#include <algorithm>
#include <string>
#include <vector>

#include "e2e/ticket_profile.h"
#include "platform/core/listener_caps.h"
#include "program_fixture.h"
#include "support/file_text.h"
#include "support/listener_flood.h"
#include "support/loopback_server.h"
#include "support/open_file_limits.h"
#include "support/tcp_client.h"
#include "support/wait_until.h"

namespace {

using tarvex::test::DdeProgram;
using tarvex::test::Flood;
using tarvex::test::Frame;
using tarvex::test::TcpClient;
using tarvex::test::WaitUntil;
using namespace std::chrono_literals;

// As a site sets it with `ulimit -n 100` before the start.
constexpr unsigned kHardLimit = 100;
// More than either listener's full cap (64 clients, 128 conversations).
constexpr int kNetworkFlood = 300;
constexpr int kDdeFlood = 140;

class SmallFileLimit : public DdeProgram {};

TEST_F(SmallFileLimit, BothListenersFloodedTheProgramLivesAndServesAfterwards) {
  const int port = tarvex::test::UnusedLoopbackPort();
  program_.ServeNetworkClients(port);
  program_.LimitOpenFiles(kHardLimit);
  program_.KeepLog();
  ASSERT_NO_FATAL_FAILURE(StartProgram({"SCALE1"}));
  auto advise = StartDde({"advise", "SCALE1", "WT"});
  ASSERT_EQ(advise->ReadLine(5s).value_or("none"), "WT\t0");
  const pid_t pid = program_.process()->pid();
  const std::size_t before = tarvex::test::OpenDescriptors(pid);

  Flood flood;
  for (int i = 0; i < kNetworkFlood; ++i) {
    ASSERT_NO_FATAL_FAILURE(flood.Network(port));
    if (i < kDdeFlood) {
      ASSERT_NO_FATAL_FAILURE(flood.Dde(program_.SocketPath()));
    }
  }
  // The flood has reached the program once the service holds a conversation
  // in each of its places (the advise's among them) and the server a client.
  const std::size_t reached = before + kFewestListenerPlaces.dde_conversations - 1 + 1;
  ASSERT_TRUE(WaitUntil([&] { return tarvex::test::OpenDescriptors(pid) >= reached; }, 20s))
      << tarvex::test::OpenDescriptors(pid) << " descriptors, " << before << " before";
  // The frames of the indicator go on while the flood holds every place.
  for (const char* weight : {"    100", "    250", "    400"}) {
    Weigh(0, Frame(weight));
    EXPECT_EQ(advise->ReadLine(5s).value_or("none"), std::string("WT\t") + (weight + 4));
  }
  ASSERT_EQ(program_.process()->Wait(0ms), -1) << program_.process()->Errors();
  // No more of the flood than a client (with a file it is sent) per network
  // place and a socket per conversation place, the advise's among them.
  const std::size_t flooded = tarvex::test::OpenDescriptors(pid);
  EXPECT_LE(flooded, before + static_cast<std::size_t>(kFewestListenerPlaces.network_clients *
                                                           kDescriptorsPerClient +
                                                       kFewestListenerPlaces.dde_conversations))
      << "of " << kHardLimit << " descriptors the flood left the program "
      << kHardLimit - std::min<std::size_t>(flooded, kHardLimit) << ", " << before
      << " held before";
  flood.Close();

  TcpClient client(port);
  ASSERT_TRUE(client.connected()) << program_.process()->Errors();
  client.Send("D\r");
  const std::string display("\n    \r\0", 7);  // the virtual indicator's display, with its NUL
  EXPECT_TRUE(WaitUntil(
      [&] {
        client.Pump();
        return client.received().size() >= display.size();
      },
      5s));
  EXPECT_EQ(client.received(), display);
  const auto request = Dde({"request", "SCALE1", "WT"});
  EXPECT_EQ(request.code, 0) << request.err;
  EXPECT_EQ(request.out, "400\n");
  ASSERT_EQ(program_.process()->Wait(0ms), -1) << program_.process()->Errors();

  // The limit is too small even for what the program keeps for itself: said
  // once at start, with the number, on standard error and in the log.
  const std::string said = "Tarvex may open only 100 files at once";
  for (const std::string& text :
       {program_.process()->Errors(), tarvex::test::FileText(program_.LogPath())}) {
    ASSERT_NE(text.find(said), std::string::npos) << text;
    EXPECT_EQ(text.find(said, text.find(said) + 1), std::string::npos) << text;
  }
}

// Hard limits that leave nothing beyond what the program needs for itself:
// the listeners get no place, and a flood on both, however long, takes no
// descriptor from the indicator and its output. Every ticket the indicator
// prints reaches the text output or its error log.
class TinyFileLimit : public DdeProgram, public testing::WithParamInterface<unsigned> {};

TEST_P(TinyFileLimit, BothListenersFloodedEveryTicketIsKept) {
  const int port = tarvex::test::UnusedLoopbackPort();
  program_.ServeNetworkClients(port);
  program_.LimitOpenFiles(GetParam());
  program_.KeepLog();
  const std::string data = program_.DataFolder();
  const std::string text = data + "tickets.txt";
  std::vector<CIndSettings> indicators{tarvex::test::TextTicketIndicator(text)};
  CDevProfile profile;
  tarvex::test::TicketProfile(profile);
  std::string error;
  ASSERT_TRUE(program_.Start(indicators, profile, &error)) << error;

  Flood flood;
  constexpr int kTickets = 20;
  for (int number = 1; number <= kTickets; ++number) {
    for (int i = 0; i < kNetworkFlood / kTickets; ++i) ASSERT_NO_FATAL_FAILURE(flood.Network(port));
    for (int i = 0; i < kDdeFlood / kTickets; ++i) {
      ASSERT_NO_FATAL_FAILURE(flood.Dde(program_.SocketPath()));
    }
    Weigh(0, tarvex::test::Ticket(number));
    const std::string line = "," + std::to_string(number) + ",1200 kg\r\n";
    ASSERT_TRUE(WaitUntil(
        [&] {
          return tarvex::test::FileText(text).find(line) != std::string::npos ||
                 tarvex::test::FileText(data + "Text_Err.txt").find(line) != std::string::npos ||
                 program_.process()->Wait(0ms) >= 0;
        },
        20s));
    ASSERT_EQ(program_.process()->Wait(0ms), -1) << "ticket " << number << "\n"
                                                 << program_.process()->Errors();
  }

  // Said once at start, with the number, on standard error and in the log.
  const std::string said = "Tarvex may open only " + std::to_string(GetParam()) +
                           " files at once, fewer than the 200 it keeps for its indicators, "
                           "their outputs and the toolkit: it may run out of files. The network "
                           "server serves no client and the DDE service no conversation at once.";
  for (const std::string& told :
       {program_.process()->Errors(), tarvex::test::FileText(program_.LogPath())}) {
    ASSERT_NE(told.find(said), std::string::npos) << told;
    EXPECT_EQ(told.find(said, told.find(said) + 1), std::string::npos) << told;
  }
}

INSTANTIATE_TEST_SUITE_P(HardLimits, TinyFileLimit, testing::Values(30u, 40u),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
