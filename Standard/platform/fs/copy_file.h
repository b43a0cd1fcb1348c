// Copying a file and asking whether a path exists, as the Windows file calls do.
#pragma once

#include "../core/wintypes.h"

// Copies `existing` to `new_name`; with fail_if_exists an existing `new_name`
// is left alone and the call fails. FALSE on any failure.
BOOL CopyFileA(const char* existing, const char* new_name, BOOL fail_if_exists);
// TRUE when something (file or folder) exists at `path`.
BOOL PathFileExistsA(const char* path);
