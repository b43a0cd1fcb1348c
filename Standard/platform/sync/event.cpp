#include "event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace {

class EventObject : public platform::KernelObject {
 public:
  EventObject(int fd, bool manual) : fd_(fd), manual_(manual) {}
  ~EventObject() override { ::close(fd_); }
  int PollFd() const override { return fd_; }

  // The mutex is held around every change of the counter, so a waiter that takes
  // the event has seen everything its setter did before setting it.
  bool TryTake() override {
    std::lock_guard lock(mutex_);
    if (manual_) return true;
    std::uint64_t v = 0;
    return ::read(fd_, &v, sizeof v) == static_cast<ssize_t>(sizeof v);
  }
  void Set() {
    // A non-semaphore eventfd: one read takes the whole counter, so setting an
    // event that is already set changes nothing a waiter can see.
    std::lock_guard lock(mutex_);
    std::uint64_t one = 1;
    (void)!::write(fd_, &one, sizeof one);
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    std::uint64_t v = 0;
    while (::read(fd_, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
    }
  }

 private:
  std::mutex mutex_;
  int fd_;
  bool manual_;
};

EventObject* AsEvent(HANDLE h) {
  return static_cast<EventObject*>(static_cast<platform::KernelObject*>(h));
}

}  // namespace

HANDLE CreateEventA(void*, BOOL manual_reset, BOOL initial_state, const char*) {
  int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return nullptr;
  auto* ev = new EventObject(fd, manual_reset != FALSE);
  if (initial_state) ev->Set();
  return static_cast<platform::KernelObject*>(ev);
}

BOOL SetEvent(HANDLE event) {
  if (!event) return FALSE;
  AsEvent(event)->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  if (!event) return FALSE;
  AsEvent(event)->Reset();
  return TRUE;
}

int EventPollFd(HANDLE event) {
  return event ? AsEvent(event)->PollFd() : -1;
}
