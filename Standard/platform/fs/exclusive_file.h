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

  // FALSE when the file is missing, unreadable, no plain file (a link, a pipe,
  // a folder, a device) or still open for writing elsewhere; `error`, when
  // given, receives the errno: EAGAIN for a writer still at work, ELOOP for a
  // link, EISDIR for a folder, kErrnoNotPlainFile for anything else that is no
  // plain file.
  BOOL Open(const char* path, int* error = nullptr);
  // Bytes read (fewer only at the end of the file), or -1 on a read error.
  int Read(void* buf, int len);
  void Close();

 private:
  int fd_ = -1;
  bool leased_ = false;
};

// Takes a read lease on `fd` whose break is announced by `lease_signal`.
// Without that signal set up no lease is taken: a broken lease would otherwise
// send SIGIO, whose default action ends the program. Returns 0 when the lease
// is held, EAGAIN while a writer has the file open, another errno when the file
// is read without a lease.
int TakeReadLease(int fd, int lease_signal);
