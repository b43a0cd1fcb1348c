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
  if (own_session) {
    ::setsid();
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &by_default, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
  } else {
    GiveChildDefaultSignals(mask);
  }
  ::execve(path, argv, environ);
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

SignalsHeldForFork::SignalsHeldForFork() {
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before_);
}

SignalsHeldForFork::~SignalsHeldForFork() {
  ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void GiveChildDefaultSignals(const sigset_t& mask) {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0) continue;
    // sa_handler and sa_sigaction share their storage: either way a handler
    // of ours is neither of the two dispositions.
    const bool caught = now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
    if (caught || sig == SIGPIPE || sig == SIGXFSZ) ::sigaction(sig, &by_default, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

int StartChild(char* const argv[], bool own_session, pid_t* pid) {
  int error = 0;
  const std::string path = FindProgram(argv[0], &error);
  if (path.empty()) return error;
  const StartLimits limits = StartLimitsForChildren();
  // The exec's failure comes back through the pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  pid_t child;
  int fork_error;
  {
    const SignalsHeldForFork held;
    child = ::fork();
    if (child == 0) {
      ::close(report[0]);
      RunChild(path.c_str(), argv, own_session, limits, held.Before(), report[1]);
    }
    fork_error = errno;
  }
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
