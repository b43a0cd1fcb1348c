// Dropping a capability for the calling thread only (capabilities are per
// thread on Linux), so a test running as root can see what an unprivileged
// user sees; and skipping, with the reason, what an unprivileged user cannot do.
#pragma once

#include <string>

namespace tarvex::test {

// Removes `capability` (a CAP_* number) from the calling thread's effective
// set. Returns "" or why it could not.
std::string DropCapabilityForThisThread(int capability);
// Puts `capability` back into the calling thread's effective set.
std::string RaiseCapabilityForThisThread(int capability);

// Why this user cannot send ICMP echoes at all ("" when it can): without
// CAP_NET_RAW and outside net.ipv4.ping_group_range no echo socket opens.
std::string NoEchoSocket();

}  // namespace tarvex::test

// Skips the current test with the reason when no echo socket can be opened.
#define SKIP_WITHOUT_ECHO_SOCKET()                                        \
  do {                                                                    \
    if (std::string why = ::tarvex::test::NoEchoSocket(); !why.empty()) { \
      GTEST_SKIP() << why;                                                \
    }                                                                     \
  } while (0)
