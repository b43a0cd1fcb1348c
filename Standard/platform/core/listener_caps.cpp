#include "listener_caps.h"

#include <algorithm>

ListenerCaps CapsForOpenFileLimit(std::uint64_t limit, ListenerCaps most) {
  // Signed from here: a limit below the reserve leaves nothing, not a wrap.
  const std::int64_t left =
      limit > kOwnDescriptors
          ? static_cast<std::int64_t>(std::min<std::uint64_t>(limit - kOwnDescriptors, 1u << 30))
          : 0;
  auto fit = [](std::int64_t share, int fewest, int at_most) {
    return static_cast<int>(std::clamp<std::int64_t>(share, std::min(fewest, at_most), at_most));
  };
  ListenerCaps caps{};
  caps.network_clients = fit(left / 2 / kDescriptorsPerClient,
                             kFewestListenerPlaces.network_clients, most.network_clients);
  caps.dde_conversations = fit(left - caps.network_clients * kDescriptorsPerClient,
                               kFewestListenerPlaces.dde_conversations, most.dde_conversations);
  caps.network_clients =
      fit(std::max<std::int64_t>(caps.network_clients,
                                 (left - caps.dde_conversations) / kDescriptorsPerClient),
          kFewestListenerPlaces.network_clients, most.network_clients);
  return caps;
}
