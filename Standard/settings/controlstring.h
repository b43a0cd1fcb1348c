// Printable profile texts ("%0AW%0D", "^B") turned into the raw bytes they stand for.
#pragma once

#include <cstddef>

#include "platform/core/cstring.h"
#include "platform/core/wintypes.h"

// Writes the decoded bytes at the start of `out` (no terminator) and returns their
// count, 8 bits wide. `out` must hold 256 bytes: the write position wraps at 8 bits.
// Each bad escape shows "Invalid Control Code" or "Invalid Hexadecimal Code" and
// switches communications off for the rest of the run; decoding goes on after it.
BYTE DecodeControlString(const CString& text, BYTE* out);

// The same decoding into a field of `capacity` bytes: bytes beyond the field are
// dropped, never written. Returns the number of bytes stored (at most `capacity`).
int DecodeControlStringInto(const CString& text, BYTE* out, std::size_t capacity);
