// A private CUPS scheduler for tests, in a temp folder with its own socket:
// nothing in /etc changes and parallel runs never meet. Queues are raw; each
// job a queue prints lands whole in a file of the folder. While the object
// lives, this process's CUPS client talks to this scheduler.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tarvex::test {

class PrintServer {
 public:
  // Starts cupsd; `ok()` says whether it answers, `error()` why not. With
  // `max_request_bytes` the scheduler refuses any request or document larger
  // than that, part way through its sending, as a full spool does.
  explicit PrintServer(size_t max_request_bytes = 0);
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& socket() const { return socket_; }

  // Ends the scheduler early, as when the print service goes down.
  void Stop();

  // Adds a raw queue whose jobs land in files; `make_default` makes it the default.
  bool AddQueue(const std::string& name, bool make_default = false);

  // Makes `queue` refuse new jobs, as an administrator's cupsreject does.
  bool Reject(const std::string& queue);

  struct Job {
    std::string title;
    std::string bytes;
  };
  // The jobs `queue` has printed so far, oldest first.
  std::vector<Job> Jobs(const std::string& queue) const;
  // Waits until `queue` has printed `count` jobs; false after `timeout`.
  bool WaitForJobs(const std::string& queue, size_t count,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

 private:
  int Run(const std::vector<std::string>& args) const;

  TempDir dir_;
  std::string socket_;
  std::string error_;
  pid_t pid_ = -1;
  ScopedEnv env_;
};

}  // namespace tarvex::test
