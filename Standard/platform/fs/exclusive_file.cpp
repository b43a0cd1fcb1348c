#include "exclusive_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "../core/plain_file.h"

int TakeReadLease(int fd, int lease_signal) {
  if (::fcntl(fd, F_SETSIG, lease_signal) != 0) return errno;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return errno;
  return 0;
}

BOOL ExclusiveReadFile::Open(const char* path, int* error) {
  Close();
  auto fail = [error](int err) {
    if (error) *error = err;
    return FALSE;
  };
  // Not through a link: only a plain file dropped into the folder is taken.
  int err = 0;
  int fd = OpenPlainFile(path, O_RDONLY | O_NOFOLLOW, 0, &err);
  if (fd < 0) return fail(err);
  // A read lease is refused (EAGAIN) while any process has the file open for
  // writing: that is the writer still at work. A writer that opens the file
  // while we hold the lease would have it broken by a signal; SIGURG is
  // ignored unless handled, so the writer only waits the microseconds until
  // Close gives the lease back. Where leases are not offered (a file of another
  // user, a file system without them) the file is read as it stands.
  const int lease = TakeReadLease(fd, SIGURG);
  if (lease == EAGAIN) {
    ::close(fd);
    return fail(EAGAIN);
  }
  fd_ = fd;
  leased_ = lease == 0;
  if (error) *error = 0;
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
  // Closing the descriptor gives the lease back as well; releasing it first
  // lets a waiting writer go on before the close.
  if (leased_) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
  ::close(fd_);
  fd_ = -1;
  leased_ = false;
}
