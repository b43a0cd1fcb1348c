// The whole program under a hard limit of open files too small for both
// listeners' full caps: flooded on the network server and the DDE service at
// once, it lives on, the flood takes no more than the listeners' fewest places
// (the descriptors the program keeps for itself stay free), its pty
// indicator's frames go on reaching a DDE client, and after the flood a new
// network client and a new conversation are served.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/listener_caps.h"
#include "program_fixture.h"
#include "support/file_text.h"
#include "support/loopback_server.h"
#include "support/open_file_limits.h"
#include "support/tcp_client.h"
#include "support/wait_until.h"

namespace {

using tarvex::test::DdeProgram;
using tarvex::test::Frame;
using tarvex::test::TcpClient;
using tarvex::test::WaitUntil;
using namespace std::chrono_literals;

// As a site sets it with `ulimit -n 100` before the start.
constexpr unsigned kHardLimit = 100;
// More than either listener's full cap (64 clients, 128 conversations).
constexpr int kNetworkFlood = 300;
constexpr int kDdeFlood = 140;

// Connections that are opened and then only held, never read or written.
class Flood {
 public:
  Flood() = default;
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;
  ~Flood() { Close(); }

  void Network(int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Open(AF_INET, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  void Dde(const std::string& path) {
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::strncpy(to.sun_path, path.c_str(), sizeof to.sun_path - 1);
    Open(AF_UNIX, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  void Close() {
    // Reset, not closed: hundreds of closed connections would keep their
    // ports (the kernel's ephemeral ones) in TIME_WAIT, where a later test's
    // unused port could be one of them.
    const linger reset{1, 0};
    for (int fd : fds_) {
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::close(fd);
    }
    fds_.clear();
  }

 private:
  // Non-blocking, so a full queue never stops the flood: a TCP connection the
  // server's full queue holds back stays pending here, a Unix-socket one past
  // the listener's backlog fails at once with EAGAIN and holds nothing.
  void Open(int family, const sockaddr* to, socklen_t size) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    fds_.push_back(fd);
    ::connect(fd, to, size);
  }
  std::vector<int> fds_;
};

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
  // The frames of the indicator go on while the flood holds every place.
  for (const char* weight : {"    100", "    250", "    400"}) {
    Weigh(0, Frame(weight));
    EXPECT_EQ(advise->ReadLine(5s).value_or("none"), std::string("WT\t") + (weight + 4));
  }
  ASSERT_EQ(program_.process()->Wait(0ms), -1) << program_.process()->Errors();
  // The program has taken the flood in meanwhile: no more of it than a client
  // (with a file it is sent) per network place and a socket per conversation
  // place, the advise's among them.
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

}  // namespace
