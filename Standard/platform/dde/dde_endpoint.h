// Where a DDE service of this user is found by other processes: one stream
// socket per service in a private folder of the user's runtime folder, and a
// lock file beside it held by the process that serves the name.
#pragma once

#include <string>

namespace dde_endpoint {

// "<base>/tarvex-dde-<uid>/" (base: $XDG_RUNTIME_DIR, else the user's state
// folder, core/private_folder.h); made with mode 0700 when missing. Empty (and
// *error set) when it cannot be made, is not a folder of ours, or others may
// enter it.
std::string Folder(std::string* error);

// Why `service` cannot name a socket file (empty, ".", "..", or holding a
// "/"); empty when it can.
std::string ServiceNameFault(const std::string& service);

// The socket's path for a service: in Folder, its name in lower case, since
// service names compare without regard to case. Empty (and *error set) when
// Folder is, and for a name that cannot be a file name or makes a path too
// long for a socket address.
std::string SocketPath(const std::string& service, std::string* error);

// Takes the service's lock and listens on its socket (mode 0600), replacing a
// socket that a killed program left. Returns the listening descriptor
// (non-blocking) and the lock's descriptor in *lock; -1 with *error when
// another process serves the name or a call failed.
int Listen(const std::string& path, int* lock, std::string* error);
// Closes both and removes the socket file.
void StopListening(const std::string& path, int listener, int lock);

// Why Connect found no conversation.
enum class ConnectFault {
  NoServer,  // no socket, or nobody listens on it
  NoRoom,    // the server's queue of waiting connections stayed full: it accepts none
  Other,     // named in *error
};
// Connects to the service's socket (non-blocking descriptor), waiting up to
// wait_ms (0: not at all) for room in the server's queue. -1 with *fault and *error.
int Connect(const std::string& service, int wait_ms, ConnectFault* fault, std::string* error);

// TRUE when the peer of a connected socket runs as this user.
bool PeerIsSameUser(int fd);

}  // namespace dde_endpoint
