// Whether something listens on a Unix-domain socket.
#pragma once

#include <string>

namespace tarvex::test {

// Whether a connection to the Unix-domain socket at `path` is accepted (or
// queued by the listener).
bool UnixSocketAnswers(const std::string& path);

}  // namespace tarvex::test
