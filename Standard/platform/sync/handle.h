// Kernel-object handles: events and threads share CloseHandle and the waits.
#pragma once

#include <atomic>

#include "../core/wintypes.h"

namespace platform {

// A waitable object. `fd` is readable while the object is signalled; an
// auto-reset object is taken by the waiter that wins TryTake.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual int PollFd() const = 0;
  // Called when PollFd was readable; FALSE when another waiter took the signal first.
  virtual bool TryTake() { return true; }

  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  std::atomic<int> refs_{1};
};

}  // namespace platform

BOOL CloseHandle(HANDLE h);
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
// Only wait_all == FALSE is offered: no caller waits for all.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD ms);

DWORD GetTickCount();
void Sleep(DWORD ms);
