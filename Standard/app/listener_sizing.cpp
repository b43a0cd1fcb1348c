#include "listener_sizing.h"

#include <cstdio>

#include "../netserver/netserver.h"
#include "../platform/core/listener_caps.h"
#include "../platform/core/open_file_limit.h"
#include "../platform/dde/dde_transport.h"
#include "logger.h"

int SizeListenersToOpenFileLimit() {
  const std::uint64_t limit = OpenFileLimit();
  const ListenerCaps caps = CapsForOpenFileLimit(
      limit, {kMaxClients, static_cast<int>(dde_transport::kMaxConversations)});
  dde_transport::SetMaxConversations(static_cast<std::size_t>(caps.dde_conversations));
  if (limit >= kOwnDescriptors) return caps.network_clients;
  char text[320];
  std::snprintf(text, sizeof text,
                "Tarvex may open only %llu files at once, fewer than the %llu it keeps for its "
                "indicators, their outputs and the toolkit: it may run out of files. The network "
                "server serves at most %d clients and the DDE service %d conversations at once.",
                static_cast<unsigned long long>(limit),
                static_cast<unsigned long long>(kOwnDescriptors), caps.network_clients,
                caps.dde_conversations);
  std::fprintf(stderr, "%s\n", text);
  LogMessage(text);
  return caps.network_clients;
}
