// One append to a log-style text file: opened, written with each line feed
// stored as CR LF, and closed again at once; and local time stamps for its lines.
#pragma once

#include <ctime>

#include "cstring.h"
#include "file.h"

// `when` in local time through strftime's `format`.
CString LocalTimeText(const char* format, std::time_t when);

// What became of one append.
enum class AppendResult { Written, NotOpened, NotWritten };

// Opens `file` on `path` with `flags`, appends `text` with LF written as CR LF and
// closes it. `error`, when given, receives the cause of a failure: of the open
// (nothing written) or of the write (a full or failing disk; the file is then
// cut back to its length before the text).
AppendResult AppendTextMode(CFile& file, const char* path, UINT flags, const char* text,
                            CFileException* error = nullptr);

// A log's append with its failure said once: the notice "Error - Cannot write
// the <what> [<path>] <reason>\r\n" when this failure is new, else empty. A
// log whose file or folder is missing is switched off, which is no failure;
// `said` keeps the reason last said, emptied by a line that went in.
CString AppendLogLine(CFile& file, const char* path, UINT flags, const char* text, const char* what,
                      CString& said);

// The notice "Error - Cannot write the <what> [<path>] <reason>\r\n" when
// `reason` differs from `said` (which then keeps it), else empty: a failure is
// said once until a write went in and emptied `said`.
CString NewFailureNotice(const char* what, const char* path, const CString& reason, CString& said);
