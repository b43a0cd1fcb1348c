#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../sync/handle.h"
#include "office_windows.h"

namespace {

// A process as a waitable object: its pidfd becomes readable when it ends.
class ProcessObject : public platform::KernelObject {
 public:
  explicit ProcessObject(int fd) : fd_(fd) {}
  ~ProcessObject() override { ::close(fd_); }
  int PollFd() const override { return fd_; }

 private:
  int fd_;
};

}  // namespace

// A process that ended but was not yet collected by its parent still has an
// entry; it no longer runs.
bool ProcessRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD process_id) {
  (void)access, (void)inherit;
  pid_t pid = static_cast<pid_t>(process_id);
  if (pid <= 0 || !ProcessRunning(pid)) return nullptr;
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return nullptr;
  return static_cast<platform::KernelObject*>(new ProcessObject(fd));
}
