#include "exclusive_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

BOOL ExclusiveReadFile::Open(const char* path) {
  Close();
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FALSE;
  // A read lease is refused (EAGAIN) while any process has the file open for
  // writing: that is the writer still at work. A writer that opens the file
  // while we hold the lease would have it broken by a signal; SIGURG is
  // ignored unless handled, so the writer only waits the microseconds until
  // Close gives the lease back. Where leases are not offered (a file of another
  // user, a file system without them) the file is read as it stands.
  ::fcntl(fd, F_SETSIG, SIGURG);
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN) {
    ::close(fd);
    return FALSE;
  }
  fd_ = fd;
  return TRUE;
}

int ExclusiveReadFile::Read(void* buf, int len) {
  if (fd_ < 0 || len < 0) return -1;
  int total = 0;
  auto* out = static_cast<char*>(buf);
  while (total < len) {
    ssize_t n = ::read(fd_, out + total, static_cast<size_t>(len - total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    total += static_cast<int>(n);
  }
  return total;
}

void ExclusiveReadFile::Close() {
  if (fd_ < 0) return;
  ::fcntl(fd_, F_SETLEASE, F_UNLCK);
  ::close(fd_);
  fd_ = -1;
}
