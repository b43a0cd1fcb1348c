#include "socket_notifier.h"

#include <atomic>

namespace {
// Set once at start-up (or by a test's fixture) before any socket is created.
std::atomic<SocketNotifierHost*> current_host{nullptr};
}  // namespace

SocketNotifierHost* SetSocketNotifierHost(SocketNotifierHost* host) {
  return current_host.exchange(host);
}

SocketNotifierHost* GetSocketNotifierHost() {
  return current_host.load();
}
