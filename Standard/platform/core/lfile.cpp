#include "lfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "plain_file.h"

namespace {

template <typename T>
T Fail(T result) {
  SetLastError(ErrorFromErrno(errno));
  return result;
}

}  // namespace

HFILE _lopen(const char* path, int mode) {
  if (mode != OF_READ) {
    SetLastError(ErrorFromErrno(EINVAL));
    return HFILE_ERROR;
  }
  int error = 0;
  int fd = OpenPlainFile(path, O_RDONLY, 0, &error);
  if (fd < 0) SetLastError(ErrorFromErrno(error));
  return fd;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
  for (;;) {
    ssize_t n = ::read(file, buffer, count);
    if (n >= 0) return static_cast<UINT>(n);
    if (errno != EINTR) return Fail(static_cast<UINT>(HFILE_ERROR));
  }
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  int whence = origin == FILE_BEGIN ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  off_t at = ::lseek(file, offset, whence);
  if (at < 0) return Fail(static_cast<LONG>(HFILE_ERROR));
  return static_cast<LONG>(at);
}

HFILE _lclose(HFILE file) {
  if (::close(file) != 0) return Fail(HFILE_ERROR);
  return 0;
}
