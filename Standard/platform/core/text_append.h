// One append to a log-style text file: opened, written with each line feed
// stored as CR LF, and closed again at once; and local time stamps for its lines.
#pragma once

#include <ctime>

#include "cstring.h"
#include "file.h"

// `when` in local time through strftime's `format`.
CString LocalTimeText(const char* format, std::time_t when);

// Opens `file` on `path` with `flags`, appends `text` with LF written as CR LF and
// closes it. FALSE when the open failed; nothing is written then.
BOOL AppendTextMode(CFile& file, const char* path, UINT flags, const char* text);
