// The line a timed weight sends to the network output server's clients, built
// from the indicator's client line template.
#pragma once

#include "platform/core/cstring.h"

// The template's key characters, in the order their values are kept: a blank,
// date, time, weight, client window text, part number, material.
inline constexpr char kClientLineKeys[] = " dtgipm";
constexpr int kClientLineKeyCount = 7;

// Two blanks, then the template with each "%" + key replaced by that key's
// value (values[i] for kClientLineKeys[i]), then CR LF. A "%" before any other
// character, or last, is dropped and the next character read as usual.
CString ExpandClientLine(const char* tmpl, const CString* values);
