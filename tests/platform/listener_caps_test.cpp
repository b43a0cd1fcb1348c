// The listeners' caps follow the limit of open descriptors: only what the
// program's own reserve leaves goes to them, never more than their most, and
// nothing where the limit leaves nothing beyond the program's least needs.
#include "platform/core/listener_caps.h"

#include <gtest/gtest.h>

namespace {

constexpr ListenerCaps kMost{64, 128};

struct CapsCase {
  std::uint64_t limit;
  ListenerCaps most;
  ListenerCaps caps;
};

TEST(ListenerCaps, FollowTheOpenFileLimit) {
  const CapsCase cases[] = {
      // Below what the program cannot do without: nothing for the listeners.
      {20, kMost, {0, 0}},
      {30, kMost, {0, 0}},
      {kLeastOwnDescriptors, kMost, {0, 0}},
      // Past it, what is left, up to the fewest places.
      {kLeastOwnDescriptors + 7, kMost, {1, 5}},
      {kLeastOwnDescriptors + 16, kMost, {4, 8}},
      // Below the reserve, at it and just past it: the fewest places.
      {100, kMost, {4, 8}},
      {kOwnDescriptors, kMost, {4, 8}},
      {kOwnDescriptors + 16, kMost, {4, 8}},
      // What is left, half to the network clients at two descriptors each.
      {kOwnDescriptors + 90, kMost, {22, 46}},
      {kOwnDescriptors + 255, kMost, {63, 128}},
      {kOwnDescriptors + 256, kMost, {64, 128}},
      // Enough for both: today's caps, never more.
      {1024, kMost, {64, 128}},
      {1048576, kMost, {64, 128}},
      {~std::uint64_t{0}, kMost, {64, 128}},
      // A share one listener cannot use goes to the other.
      {kOwnDescriptors + 90, {64, 10}, {40, 10}},
      {kOwnDescriptors + 90, {10, 128}, {10, 70}},
      // A most below the fewest places is kept.
      {100, {2, 3}, {2, 3}},
  };
  for (const CapsCase& c : cases) {
    const ListenerCaps caps = CapsForOpenFileLimit(c.limit, c.most);
    EXPECT_EQ(caps.network_clients, c.caps.network_clients) << "limit " << c.limit;
    EXPECT_EQ(caps.dde_conversations, c.caps.dde_conversations) << "limit " << c.limit;
    EXPECT_LE(caps.network_clients, c.most.network_clients);
    EXPECT_LE(caps.dde_conversations, c.most.dde_conversations);
  }
}

}  // namespace
