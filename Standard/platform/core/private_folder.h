// A folder of the user's runtime folder that only the user can reach: where the
// program's per-user locks and sockets live, so that no other user can plant a
// link, a file or a socket under their names.
#pragma once

#include <string>

// "<$XDG_RUNTIME_DIR, else /tmp>/<prefix>-<uid>/", made with mode 0700 when
// missing. Empty (and *error set) when it cannot be made, or when what stands
// under its name is a link, no folder, another user's, or open to others.
std::string PrivateRuntimeFolder(const char* prefix, std::string* error);
