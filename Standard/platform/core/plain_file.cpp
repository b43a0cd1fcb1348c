#include "plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system_error.h"

int OpenPlainFile(const char* path, int flags, mode_t mode, int* error) {
  int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) {
    // A pipe opened for writing without a reader, a device without its
    // hardware: both mean something other than a file stands there.
    *error = errno == ENXIO || errno == ENODEV ? kErrnoNotPlainFile : errno;
    return -1;
  }
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = S_ISDIR(st.st_mode) ? EISDIR : kErrnoNotPlainFile;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    err = errno;
  if (err != 0) {
    ::close(fd);
    *error = err;
    return -1;
  }
  return fd;
}
