// The port a test hands to the network server, which listens on every address.
// The tests' floods connect from many loopback addresses; each connection
// holds an ephemeral port on its own address, where a bind on 127.0.0.1 alone
// still succeeds but the server's bind on every address does not.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/loopback_server.h"
#include "support/network_namespace.h"
#include "support/tcp_client.h"

namespace {

using tarvex::test::LoopbackServer;
using tarvex::test::TcpClient;

// Whether a listener on every address, as the server makes it, can take `port`.
bool ListensOnEveryAddress(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool ok =
      ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0;
  ::close(fd);
  return ok;
}

TEST(FreeLoopbackPort, TakesNoPortThatConnectionsFromOtherLoopbackAddressesHold) {
  // Four ephemeral ports: the listener takes one, connections from 127.1.0.1
  // the others.
  const std::string why =
      tarvex::test::RunInNetworkNamespace({{"net/ipv4/ip_local_port_range", "40000 40003"}}, [] {
        LoopbackServer listener;
        std::vector<std::unique_ptr<TcpClient>> holders;
        for (int i = 0; i < 8; ++i) {
          auto client = std::make_unique<TcpClient>(listener.port(), 0, "127.1.0.1");
          if (!client->connected()) break;
          holders.push_back(std::move(client));
        }
        ASSERT_EQ(holders.size(), 3u) << "the other ephemeral ports are held";
        for (int i = 0; i < 20; ++i) {
          const int port = tarvex::test::UnusedLoopbackPort();
          EXPECT_TRUE(port < 40000 || port > 40003) << port;
          EXPECT_TRUE(ListensOnEveryAddress(port)) << port;
        }
        const int high = tarvex::test::UnusedLoopbackPort(32768);
        EXPECT_GE(high, 32768);
        EXPECT_TRUE(high < 40000 || high > 40003) << high;
        EXPECT_TRUE(ListensOnEveryAddress(high)) << high;
      });
  if (!why.empty()) GTEST_SKIP() << why;
}

}  // namespace
