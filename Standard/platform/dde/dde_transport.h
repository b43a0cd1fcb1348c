// Between the DDE instances of this process (ddeml.cpp) and their
// conversations with other processes (dde_server.cpp, dde_client.cpp). Called
// on the thread that runs the event loop, never under the instances' lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "ddeml.h"

class TimerClock;

namespace dde_transport {

// The most conversations a service holds at once (a spreadsheet keeps one per
// topic, so a site's clients stay far below it); one more is closed at once.
constexpr std::size_t kMaxConversations = 128;
// A message (the connect too, from the moment the connection is taken) must
// arrive whole within this time of its start, or its conversation is dropped:
// a client that declares a length and stops sending would hold a place for
// ever. A conversation waiting between messages has no time limit.
constexpr std::chrono::seconds kIncompleteMessageTimeout{10};
// Lowers the most to `most` (at most kMaxConversations), so the conversations
// fit the program's limit of open files; set once at start, before serving.
void SetMaxConversations(std::size_t most);

// Starts listening for the service; FALSE with *error when another process
// serves it or the socket cannot be made. TRUE without listening when no event
// loop is installed (the service is then served inside this process only).
bool Serve(DWORD inst, const std::string& service, std::string* error);
void StopServing(DWORD inst, const std::string& service);
// Sends the item's value to every conversation of the instance that holds an
// advise loop on the topic and item.
void PostAdvise(DWORD inst, HSZ topic, HSZ item);
// Ends every conversation and listener of an instance that is ending.
void EndServer(DWORD inst);
void EndClients(DWORD inst);
// The clock the server's time-outs run on (nullptr: the steady clock); set
// before serving, since a listener's timer is armed on the clock it had.
void SetServerClock(TimerClock* clock);

// Format numbers are per process: on the wire a format is its name.
// Empty for a format without a name.
std::string FormatName(UINT format);
// 0 for a name this process does not know (nothing is registered). Names
// compare without regard to case, "CF_TEXT" as well.
UINT FormatFromName(std::string_view name);

// Instance helpers of ddeml.cpp.
void SetLastError(DWORD inst, UINT error);
std::string StringText(DWORD inst, HSZ hsz);

}  // namespace dde_transport
