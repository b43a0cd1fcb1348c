// A plug-in's error log: each entry appended to the first candidate file that
// opens, in text mode (each line feed stored as CR LF), closed again at once.
#pragma once

#include <initializer_list>

#include "platform/core/wintypes.h"

// `fixed_paths` are the system's fixed Windows paths of the log, tried in order
// (the common application-data folder maps to this platform's). The entry goes
// in whole or not at all. FALSE when none opened, or the one that opened could
// not take the text. Unless the log's folder is missing (the log switched off),
// that is said once per outage, "Error - Cannot write the error log [<path>]
// <reason>", in the window of each indicator the plug-in writes for, and on
// standard error.
BOOL AppendErrorLog(std::initializer_list<const char*> fixed_paths, const char* text);

// A ticket that neither its output nor its error log could keep still leaves
// its values where a user finds them: `entry` (as the log would have kept it)
// on standard error, and `values` (one line) in the window of indicator
// `instance`, "Error - A ticket is kept nowhere on disk: <values>".
void SayUnkeptTicket(int instance, const char* entry, const char* values);
