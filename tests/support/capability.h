// Dropping a capability for the calling thread only (capabilities are per
// thread on Linux), so a test running as root can see what an unprivileged
// user sees.
#pragma once

#include <string>

namespace tarvex::test {

// Removes `capability` (a CAP_* number) from the calling thread's effective
// set. Returns "" or why it could not.
std::string DropCapabilityForThisThread(int capability);

}  // namespace tarvex::test
