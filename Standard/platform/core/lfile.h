// The small file calls that take and give plain file handles.
#pragma once

#include "system_error.h"
#include "wintypes.h"

using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;
constexpr int OF_READ = 0;
constexpr int FILE_BEGIN = 0;

// Opens an existing plain file for reading, never waiting (plain_file.h): a
// folder, a pipe or a device is HFILE_ERROR, as a missing file is. The error
// is left for GetLastError, tagged with ErrorFromErrno.
HFILE _lopen(const char* path, int mode);
// Bytes read, 0 at the end, (UINT)HFILE_ERROR on a read error.
UINT _lread(HFILE file, void* buffer, UINT count);
// The new position, or HFILE_ERROR.
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
