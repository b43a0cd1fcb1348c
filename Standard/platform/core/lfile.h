// The small file calls that take and give plain file handles.
#pragma once

#include "wintypes.h"

using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;
constexpr int OF_READ = 0;
constexpr int FILE_BEGIN = 0;

// Opens an existing file for reading. A folder is no file: HFILE_ERROR, as
// for a missing one. The system's error is left for GetLastError.
HFILE _lopen(const char* path, int mode);
// Bytes read, 0 at the end, (UINT)HFILE_ERROR on a read error.
UINT _lread(HFILE file, void* buffer, UINT count);
// The new position, or HFILE_ERROR.
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);

// The calling thread's last error: the system's code of the failed file call
// (the same last error the port calls leave).
DWORD GetLastError();
void SetLastError(DWORD code);
