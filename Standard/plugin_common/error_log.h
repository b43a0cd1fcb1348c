// A plug-in's error log: each entry appended to the first candidate file that
// opens, in text mode (each line feed stored as CR LF), closed again at once.
#pragma once

#include <initializer_list>

#include "platform/core/wintypes.h"

// `fixed_paths` are the system's fixed Windows paths of the log, tried in order
// (the common application-data folder maps to this platform's). FALSE when none
// opened, or the one that opened could not take the text.
BOOL AppendErrorLog(std::initializer_list<const char*> fixed_paths, const char* text);
