// The shared pieces of the two log files: local time stamps and one text-mode
// append per line (each line feed stored as CR LF, the file closed again at once).
#pragma once

#include "../platform/core/cstring.h"
#include "../platform/core/text_append.h"

// The fixed folder of the daily log, ending in "/".
CString DailyLogFolder();
