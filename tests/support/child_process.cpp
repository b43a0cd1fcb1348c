#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

extern char** environ;

namespace tarvex::test {

bool AwaitEnd(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Readable once the child has ended: the wait is told, not polled.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (ended >= 0) {
    pollfd p{ended, POLLIN, 0};
    int ready = 0;
    // A signal handled meanwhile (the test's own, or a child's end) is not the end.
    do {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
    } while (ready < 0 && errno == EINTR);
    ::close(ended);
    return ready == 1;
  }
  // A kernel without pidfd: looked at now and then.
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, unsigned open_files) {
  std::vector<std::string> all_env = env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    const std::string name = var.substr(0, var.find('='));
    bool replaced = false;
    for (const std::string& given : env) replaced = replaced || given.rfind(name + "=", 0) == 0;
    if (!replaced) all_env.push_back(var);
  }
  // Built before fork: the child only calls what is safe there.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : all_env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  char err_template[] = "/tmp/tarvex-child-XXXXXX";
  int err = ::mkstemp(err_template);
  int pipe_fds[2];
  if (err < 0 || ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    if (err >= 0) ::close(err);
    return;
  }
  err_path_ = err_template;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(pipe_fds[1], 1);
    ::dup2(err, 2);
    // A hard limit as a site's `ulimit -n` sets it: raising the soft one gains nothing.
    const rlimit files{open_files, open_files};
    if (open_files != 0 && ::setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(126);
    // A program keeps a stop signal it was started with ignored; a test run
    // started in the background (which ignores SIGINT) must not pass that on.
    for (int stop : {SIGINT, SIGHUP, SIGTERM}) ::signal(stop, SIG_DFL);
    // Nor a test fixture's ignored file-size signal: the program meets a size
    // limit with the action a site gives it, the default.
    ::signal(SIGXFSZ, SIG_DFL);
    ::execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  ::close(pipe_fds[1]);
  ::close(err);
  out_ = pipe_fds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (!err_path_.empty()) ::unlink(err_path_.c_str());
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto nl = pending_.find('\n'); nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || out_ < 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buf[4096];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  if (status_ >= 0) return status_;
  if (timeout.count() > 0) AwaitEnd(pid_, timeout);
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return status_;
}

void ChildProcess::Signal(int sig) {
  if (pid_ > 0 && status_ < 0) ::kill(pid_, sig);
}

std::string ChildProcess::RestOfOutput() {
  char buf[4096];
  for (;;) {
    pollfd p{out_, POLLIN, 0};
    if (out_ < 0 || ::poll(&p, 1, 0) <= 0) break;
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) break;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
  return std::exchange(pending_, {});
}

std::string ChildProcess::Errors() const {
  std::ifstream in(err_path_);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tarvex::test
