// Standard error caught through a pipe while it lives: unlike a file, a pipe
// takes everything also under a file-size limit, as a terminal or a journal
// does, so what a process says on a full disk is caught whole.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

namespace tarvex::test {

class StderrPipe {
 public:
  StderrPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[1]);
    read_end_ = fds[0];
    reader_ = std::thread([this] {
      char buf[4096];
      ssize_t n = 0;
      while ((n = ::read(read_end_, buf, sizeof buf)) > 0)
        text_.append(buf, static_cast<size_t>(n));
    });
  }
  ~StderrPipe() { Text(); }
  StderrPipe(const StderrPipe&) = delete;
  StderrPipe& operator=(const StderrPipe&) = delete;

  // Ends the catch (standard error is what it was again) and gives what came.
  const std::string& Text() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
      reader_.join();
      ::close(read_end_);
    }
    return text_;
  }

 private:
  int saved_ = -1;
  int read_end_ = -1;
  std::thread reader_;
  std::string text_;
};

}  // namespace tarvex::test
