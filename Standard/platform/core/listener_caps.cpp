#include "listener_caps.h"

#include <algorithm>

namespace {

// What `limit` leaves beyond `reserve`; signed: a limit below the reserve
// leaves nothing, not a wrap.
std::int64_t LeftBeyond(std::uint64_t limit, std::uint64_t reserve) {
  return limit > reserve
             ? static_cast<std::int64_t>(std::min<std::uint64_t>(limit - reserve, 1u << 30))
             : 0;
}

// `left` descriptors shared between the listeners: half to the network
// clients, the rest to the conversations, a share one cannot use to the
// other; each at least `fewest` and at most `most`.
ListenerCaps Share(std::int64_t left, ListenerCaps fewest, ListenerCaps most) {
  auto fit = [](std::int64_t share, int least, int at_most) {
    return static_cast<int>(std::clamp<std::int64_t>(share, std::min(least, at_most), at_most));
  };
  ListenerCaps caps{};
  caps.network_clients =
      fit(left / 2 / kDescriptorsPerClient, fewest.network_clients, most.network_clients);
  caps.dde_conversations = fit(left - caps.network_clients * kDescriptorsPerClient,
                               fewest.dde_conversations, most.dde_conversations);
  caps.network_clients =
      fit(std::max<std::int64_t>(caps.network_clients,
                                 (left - caps.dde_conversations) / kDescriptorsPerClient),
          fewest.network_clients, most.network_clients);
  return caps;
}

}  // namespace

ListenerCaps CapsForOpenFileLimit(std::uint64_t limit, ListenerCaps most) {
  // The fewest places only as far as the program's least needs leave room.
  const ListenerCaps fewest =
      Share(LeftBeyond(limit, kLeastOwnDescriptors), {0, 0},
            {std::min(kFewestListenerPlaces.network_clients, most.network_clients),
             std::min(kFewestListenerPlaces.dde_conversations, most.dde_conversations)});
  return Share(LeftBeyond(limit, kOwnDescriptors), fewest, most);
}
