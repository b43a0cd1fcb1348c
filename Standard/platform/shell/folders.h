// Where the system's shared folders lie on this platform.
#pragma once

#include "../core/cstring.h"

// The folder shared by all users for program data, ending in "/":
// $TARVEX_COMMON_APPDATA when set, else $XDG_DATA_HOME, else ~/.local/share/.
CString CommonAppDataFolder();
