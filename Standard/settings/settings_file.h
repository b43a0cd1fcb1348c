// Reading and writing one settings record through an archive over its own file.
#pragma once

#include <functional>

#include "platform/core/archive.h"
#include "platform/core/file.h"

using SerializeFn = std::function<void(CArchive&)>;

struct SettingsFileResult {
  enum Step { Done, OpenFailed, WriteFailed };
  Step step = Done;
  // errno of the failing call and the file's name; meaningful unless step is Done.
  CFileException error{CFileException::none, 0, CString()};
};

// Opens `path` and loads it through a 4096-byte archive. Reports OpenFailed when the
// file does not open. Something other than a plain file under that name (a folder,
// a pipe, a device) and a failing read are raised as a CArchiveException, like a
// damaged file, so callers deal with one kind of error and never wait on a pipe.
SettingsFileResult LoadSettingsFile(const char* path, const SerializeFn& serialize);

// Stores through a 4096-byte archive into a new file beside `path`, which is
// flushed to disk and then renamed over `path`: whatever fails (OpenFailed when
// the new file cannot be made, WriteFailed on a write or the rename), the old
// file stays as it was and no partial file is left behind. The error names `path`.
SettingsFileResult StoreSettingsFile(const char* path, const SerializeFn& serialize);

// "Cannot save [<file>]" with the system's reason, caption "Tarvex", exclamation icon.
void ReportSaveFailure(const CFileException& error);

// Reads `count` stored entries: `read_one(i)` for the first `keep` of them, then
// `read_one(-1)` for each further one, which reads it and drops it so the fields after
// the list still line up. Every entry takes at least one byte of the file, so an
// absurd count ends with the archive's end-of-file error, never with a long loop.
void ReadCountedList(int count, int keep, const std::function<void(int index)>& read_one);
