// Opening a file for reading "not shared": the file opens only when no other
// process holds it open for writing, so a file that its writer is still
// filling is left alone (and looked at again later) instead of being read half.
#pragma once

#include "../core/wintypes.h"

class ExclusiveReadFile {
 public:
  ExclusiveReadFile() = default;
  ExclusiveReadFile(const ExclusiveReadFile&) = delete;
  ExclusiveReadFile& operator=(const ExclusiveReadFile&) = delete;
  ~ExclusiveReadFile() { Close(); }

  // FALSE when the file is missing, unreadable or still open for writing elsewhere.
  BOOL Open(const char* path);
  // Bytes read (fewer only at the end of the file), or -1 on a read error.
  int Read(void* buf, int len);
  void Close();

 private:
  int fd_ = -1;
};
