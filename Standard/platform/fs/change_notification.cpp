#include "change_notification.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "../sync/handle.h"

namespace {

class ChangeNotification : public platform::KernelObject {
 public:
  explicit ChangeNotification(int fd) : fd_(fd) {}
  ~ChangeNotification() override { ::close(fd_); }
  int PollFd() const override { return fd_; }
  // The waiter that sees the changes takes them, so a change that comes after
  // the wake-up (while the waiter reacts) signals the next wait instead of
  // being swept away unseen.
  bool TryTake() override {
    Drain();
    return true;
  }

  void Drain() {
    // Events are only a reason to rescan the folder, so their contents do not matter.
    alignas(inotify_event) char buf[4096];
    while (::read(fd_, buf, sizeof buf) > 0) {
    }
  }

 private:
  int fd_;
};

uint32_t InotifyMask(DWORD filter) {
  // The watched folder going away also wakes the waiter, who then finds nothing.
  uint32_t mask = IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
    mask |= IN_MODIFY | IN_CLOSE_WRITE;
  if (filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) mask |= IN_ATTRIB;
  return mask;
}

}  // namespace

HANDLE FindFirstChangeNotificationA(const char* folder, BOOL watch_subtree, DWORD filter) {
  if (!folder || !*folder || watch_subtree) {
    errno = EINVAL;
    return nullptr;
  }
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::inotify_add_watch(fd, folder, InotifyMask(filter)) < 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return nullptr;
  }
  return static_cast<platform::KernelObject*>(new ChangeNotification(fd));
}

BOOL FindNextChangeNotification(HANDLE change) {
  if (!change) return FALSE;
  // The wait that reported the change has taken it already (TryTake).
  (void)change;
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE change) {
  return CloseHandle(change);
}
