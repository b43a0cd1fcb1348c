// The shared pieces of the two log files: local time stamps and one text-mode
// append per line (each line feed stored as CR LF, the file closed again at once).
#pragma once

#include <ctime>

#include "../platform/core/cstring.h"
#include "../platform/core/file.h"

// `when` in local time through strftime's `format`.
CString LocalTimeText(const char* format, std::time_t when);

// Opens `file` on `path` with `flags`, appends `text` with LF written as CR LF and
// closes it. FALSE when the open failed; nothing is written then.
BOOL AppendTextMode(CFile& file, const char* path, UINT flags, const char* text);

// The fixed folder of the daily log, ending in "/".
CString DailyLogFolder();
