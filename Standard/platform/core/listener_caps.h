// How many peers the program's two listeners hold at once: sized at start to
// the descriptors the process may open, so a flood on them can never take the
// descriptors the indicators, their outputs and the toolkit need.
#pragma once

#include <cstdint>

struct ListenerCaps {
  int network_clients;    // of the network output server
  int dde_conversations;  // of the DDE service
};

// Descriptors the program keeps for its own needs, measured by counting
// /proc/<pid>/fd of the running program on an X display:
//   15  with no indicator (standard streams, instance lock and channel, the
//       DDE socket, its lock and timer, the display connection, the event
//       loop's wake-ups);
//  120  20 serial indicators at 6 each (the port, the reader thread and its
//       events), the most of the three kinds (a TCP indicator took 1, a
//       watched folder 3);
//   43  an office per indicator: its connection and the handle waited on at
//       its end (2 each), and the 3 type libraries the first one keeps open;
//   22  room for what comes and goes: log and output files, a database
//       connection, a plug-in being loaded, the printer, sound.
constexpr std::uint64_t kOwnDescriptors = 200;

// A network client holds its socket and, while it is sent a file of the web
// folder, that file; a conversation holds its socket only.
constexpr int kDescriptorsPerClient = 2;

// Descriptors the program cannot do without, whatever the listeners get: 23
// held by the program with one serial indicator streaming to a text file and
// both listeners open (counted as above), and the 22 of room for what comes
// and goes. Below this, a listener's place would be taken from the program.
constexpr std::uint64_t kLeastOwnDescriptors = 45;

// What each listener keeps under a limit too small for kOwnDescriptors, so a
// client and a conversation are still served there, as far as the limit
// leaves room for them beyond kLeastOwnDescriptors.
constexpr ListenerCaps kFewestListenerPlaces{4, 8};

// The caps under a limit of `limit` open descriptors: of what the limit leaves
// beyond kOwnDescriptors, half to the network clients (kDescriptorsPerClient
// each) and the rest to the conversations, as the full caps share them; a
// share one listener cannot use goes to the other. Never more than `most`,
// never fewer than kFewestListenerPlaces where the limit leaves room for them
// beyond kLeastOwnDescriptors (shared the same way), none where it leaves none.
ListenerCaps CapsForOpenFileLimit(std::uint64_t limit, ListenerCaps most);
