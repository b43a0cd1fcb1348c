#include "handle.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "../core/system_error.h"

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

BOOL CloseHandle(HANDLE h) {
  if (!h) return FALSE;
  static_cast<platform::KernelObject*>(h)->Release();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  return WaitForMultipleObjects(1, &h, FALSE, ms);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD ms) {
  if (count == 0 || wait_all) return WAIT_FAILED;
  std::vector<pollfd> fds(count);
  for (DWORD i = 0; i < count; ++i) {
    if (!handles[i]) return WAIT_FAILED;
    fds[i] = {static_cast<platform::KernelObject*>(handles[i])->PollFd(), POLLIN, 0};
  }
  const long long deadline = ms == INFINITE ? -1 : NowMs() + ms;
  for (;;) {
    int timeout = -1;
    if (deadline >= 0) {
      long long left = deadline - NowMs();
      timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    int n = ::poll(fds.data(), fds.size(), timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WAIT_FAILED;
    }
    if (n == 0) return WAIT_TIMEOUT;
    for (DWORD i = 0; i < count; ++i) {
      // A number that is no descriptor never becomes readable; one that hung up
      // or failed stays so. Either is reported at once on every poll, so waiting
      // on would spin: the gone one fails the wait, the broken one counts as
      // signalled, and its waiter meets the end in its read.
      if (fds[i].revents & POLLNVAL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
      }
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) &&
          static_cast<platform::KernelObject*>(handles[i])->TryTake())
        return WAIT_OBJECT_0 + i;
    }
    // Another waiter took an auto-reset signal; wait again for what is left.
    if (deadline >= 0 && NowMs() >= deadline) return WAIT_TIMEOUT;
  }
}

DWORD GetTickCount() {
  return static_cast<DWORD>(NowMs());
}

void Sleep(DWORD ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
