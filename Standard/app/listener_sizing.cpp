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
  // A listener left without a place turns every peer away at once.
  char clients[64] = "no client", conversations[64] = "no conversation";
  if (caps.network_clients > 0)
    std::snprintf(clients, sizeof clients, "at most %d clients", caps.network_clients);
  if (caps.dde_conversations > 0)
    std::snprintf(conversations, sizeof conversations, "%d conversations", caps.dde_conversations);
  char text[400];
  std::snprintf(text, sizeof text,
                "Tarvex may open only %llu files at once, fewer than the %llu it keeps for its "
                "indicators, their outputs and the toolkit: it may run out of files. The network "
                "server serves %s and the DDE service %s at once.",
                static_cast<unsigned long long>(limit),
                static_cast<unsigned long long>(kOwnDescriptors), clients, conversations);
  std::fprintf(stderr, "%s\n", text);
  LogMessage(text);
  return caps.network_clients;
}
