// How many clients the program's network server serves now.
#pragma once

#include <cstddef>

#include "netserver/netserver.h"

namespace tarvex::test {

inline std::size_t ServedClients() {
  std::size_t n = 0;
  for (ClientInfo* c = GetFirstClient(); c; c = GetNextClient(c)) ++n;
  return n;
}

}  // namespace tarvex::test
