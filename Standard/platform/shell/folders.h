// Where the system's shared folders lie on this platform.
#pragma once

#include "../core/cstring.h"

// The folder shared by all users for program data, ending in "/":
// $TARVEX_COMMON_APPDATA when set, else $XDG_DATA_HOME, else ~/.local/share/.
CString CommonAppDataFolder();

// The program's versioned data folder below the common application-data folder
// (in the Windows spelling of a fixed path, below "C:\ProgramData\"): the
// daily logs, the plug-ins' error logs, and the data folder when the program's
// own folder holds no configuration.
constexpr char kDataSubfolder[] = "Halvorik Scale Mfg/Tarvex_2_30/";
// BelowCommonFolder(CommonAppDataFolder(), kDataSubfolder).
CString VersionedDataFolder();

// `common` + `below`, where `below` ("Halvorik Scale Mfg/Tarvex_2_30/log.txt")
// starts with one of the program's folders in the common one. When that folder
// is a symbolic link (how `scripts/run --data DIR` makes DIR the program's
// folder), the path goes through the folder it leads to instead: the paths a
// user reads in a box, a log or the indicator window name their own folder,
// not a link that a later start may point elsewhere.
CString BelowCommonFolder(const CString& common, const CString& below);

// The folder for the user's profile settings, ending in "/": $XDG_CONFIG_HOME,
// else ~/.config/.
CString UserConfigFolder();

// The program file's full name (the link /proc/self/exe resolves to); "" when unknown.
CString GetModuleFileNameA();

// A fixed Windows path of the system turned into this platform's: the two
// spellings of the common application-data folder ("C:\ProgramData\" and
// "C:\Documents and Settings\All Users\Application Data\", any case) become
// BelowCommonFolder(CommonAppDataFolder(), ...), another path from a drive's root ("C:\Err\x.txt")
// starts at "/", and every "\" becomes "/". Relative paths only change separators.
CString MapFixedPath(const char* windows_path);
