#include "child_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "start_limits.h"

extern char** environ;

namespace {

// The program's path for `name`, as a shell finds it; empty with *error.
std::string FindProgram(const char* name, int* error) {
  if (std::strchr(name, '/')) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/bin:/usr/bin";
  *error = ENOENT;
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start);
    candidate = (candidate.empty() ? "." : candidate) + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      *error = EACCES;  // found, but not to be run; a later one may be
    }
    start = end + 1;
  }
  return {};
}

// In the child, between fork and exec: async-signal-safe calls only, since
// another thread may have held a lock (malloc, stdio) at the fork.
[[noreturn]] void RunChild(const char* path, char* const argv[], bool own_session,
                           const StartLimits& limits, const sigset_t& mask, int report) {
  RestoreStartLimits(limits);
  sigset_t child_mask = mask;
  if (own_session) {
    ::setsid();
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &by_default, nullptr);
    sigemptyset(&child_mask);
  }
  ::sigprocmask(SIG_SETMASK, &child_mask, nullptr);
  ::execve(path, argv, environ);
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

int StartChild(char* const argv[], bool own_session, pid_t* pid) {
  int error = 0;
  const std::string path = FindProgram(argv[0], &error);
  if (path.empty()) return error;
  const StartLimits limits = StartLimitsForChildren();
  // The exec's failure comes back through the pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  // No handler of ours may run in the child before its exec.
  sigset_t all, mask;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &mask);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    RunChild(path.c_str(), argv, own_session, limits, mask, report[1]);
  }
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return fork_error;
  }
  int exec_error = 0;
  ssize_t n;
  while ((n = ::read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof exec_error)) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return exec_error;
  }
  *pid = child;
  return 0;
}
