// One line of the text plug-in's output file for a print capture.
#pragma once

#include "settings/capturesettings.h"

// The line buffer: 255 characters and a NUL.
constexpr int kTextLineSize = 256;
// The longest line written, CR LF included; longer lines are cut before the CR LF.
constexpr int kTextLineMax = kTextLineSize - 1;

// Writes into `line` the time stamp `stamp`, then "," and the value of each
// item i < count (at most 20) whose value is neither NULL nor empty and whose
// item column is set, and CR LF; NUL-terminated. Returns the line's length.
int BuildCaptureLine(char (&line)[kTextLineSize], const char* stamp, const char* const* fields,
                     int count, const CCaptureSettings& settings);
