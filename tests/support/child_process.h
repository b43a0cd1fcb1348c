// A program the test starts, with its standard output read through a pipe and
// its standard error kept in a file; killed and reaped when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvex::test {

// Waits at most `limit` for the child `pid` to end, leaving it to be reaped:
// TRUE once it has ended.
bool AwaitEnd(pid_t pid, std::chrono::milliseconds limit);

class ChildProcess {
 public:
  // Runs argv[0] (a path) with this process's environment, `env` ("NAME=value")
  // replacing or adding variables; `open_files`, when not 0, is its soft and
  // hard limit of open descriptors. pid() is -1 when it could not be started.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               unsigned open_files = 0);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  int stdout_fd() const { return out_; }
  // The next line of standard output without its newline; nothing at its end
  // or when no whole line came within `timeout`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Waits for the end: the exit code, 128 + the signal when one ended it, -1
  // when it still ran after `timeout`.
  int Wait(std::chrono::milliseconds timeout);
  void Signal(int sig);
  // What it wrote to standard output and has not been read yet (after Wait).
  std::string RestOfOutput();
  // Everything it wrote to standard error so far.
  std::string Errors() const;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string err_path_;
  std::string pending_;  // read, not yet returned as a line
  int status_ = -1;
};

}  // namespace tarvex::test
