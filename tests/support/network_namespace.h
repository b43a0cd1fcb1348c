// Runs test code inside a network namespace of its own, made for the test:
// only its loopback interface exists, with the sysctl values the test sets
// (for example an address that ignores echo requests). Threads started by the
// code inherit the namespace; it disappears when the code returns.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex::test {

using Sysctls = std::vector<std::pair<std::string, std::string>>;  // "net/ipv4/...", value

// Returns "" after running `body`, or why the namespace could not be made (then
// `body` did not run; the caller skips with that text).
std::string RunInNetworkNamespace(const Sysctls& sysctls, const std::function<void()>& body);

}  // namespace tarvex::test
