// A folder that only the user can reach: where the program's per-user locks
// and sockets live, so that no other user can plant a link, a file or a socket
// under their names.
#pragma once

#include <string>

// "<base>/<prefix>-<uid>/", made with mode 0700 when missing. The base is
// $XDG_RUNTIME_DIR; without it "<$XDG_STATE_HOME, else ~/.local/state>/tarvex",
// made with mode 0700 (in the shared temp folder anyone could take the name
// first). Empty (and *error set) when it cannot be made, or when what stands
// under its name or the base's is a link, no folder, another user's, or open to
// others. The program and tarvex-dde both find their folders here.
std::string PrivateRuntimeFolder(const char* prefix, std::string* error);

// TRUE when `path` fits a socket's address (107 bytes); else FALSE, with
// *error saying so in words.
bool SocketPathFits(const std::string& path, std::string* error);
