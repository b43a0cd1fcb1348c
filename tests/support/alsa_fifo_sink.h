// A FIFO that the ALSA "file" plug-in writes into, read by a thread of the
// test that can be held back: while it is paused the pipe fills, the writer
// blocks and the sound stays "playing", as on a real device in real time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "wait_until.h"

namespace tarvex::test {

class AlsaFifoSink {
 public:
  explicit AlsaFifoSink(const std::filesystem::path& fifo) : path_(fifo) {
    if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    read_fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Our own writer keeps the pipe from reporting hang-up between two sounds,
    // each of which opens and closes the FIFO.
    keep_fd_ = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (read_fd_ < 0 || keep_fd_ < 0 || ::pipe2(quit_, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot open the FIFO");
    reader_ = std::thread([this] { Run(); });
  }
  ~AlsaFifoSink() {
    Resume();
    (void)!::write(quit_[1], "q", 1);
    reader_.join();
    ::close(read_fd_);
    ::close(keep_fd_);
    ::close(quit_[0]);
    ::close(quit_[1]);
  }
  AlsaFifoSink(const AlsaFifoSink&) = delete;
  AlsaFifoSink& operator=(const AlsaFifoSink&) = delete;

  // The ALSA device string that writes the raw samples here.
  std::string Device() const { return "file:FILE=" + path_.string() + ",FORMAT=raw"; }

  void Pause() {
    std::lock_guard lock(mutex_);
    paused_ = true;
  }
  void Resume() {
    {
      std::lock_guard lock(mutex_);
      paused_ = false;
    }
    changed_.notify_all();
  }
  // Reads no faster than this, as a device playing in real time would; 0: at once.
  void Throttle(std::size_t bytes_per_second) {
    std::lock_guard lock(mutex_);
    rate_ = bytes_per_second;
  }
  std::vector<unsigned char> Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  // Everything written so far has been read: nothing waits in the pipe and no
  // read is under way. Once the writer is done, Bytes() is then complete.
  bool Drained() const {
    std::lock_guard lock(mutex_);
    int queued = 0;
    return !reading_ && ::ioctl(read_fd_, FIONREAD, &queued) == 0 && queued == 0;
  }

 private:
  void Run() {
    unsigned char buf[4096];
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !paused_; });
      }
      pollfd fds[2] = {{read_fd_, POLLIN, 0}, {quit_[0], POLLIN, 0}};
      // The time-out only lets a pause take hold while no data comes.
      if (::poll(fds, 2, 20) < 0) continue;
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      {
        std::lock_guard lock(mutex_);
        reading_ = true;
      }
      ssize_t n = ::read(read_fd_, buf, sizeof buf);
      std::size_t rate = 0;
      {
        std::lock_guard lock(mutex_);
        if (n > 0) bytes_.insert(bytes_.end(), buf, buf + n);
        rate = rate_;
        reading_ = false;
      }
      if (n > 0 && rate > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(n * 1'000'000 / rate));
    }
  }

  std::filesystem::path path_;
  int read_fd_ = -1;
  int keep_fd_ = -1;
  int quit_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;
  bool reading_ = false;
  std::size_t rate_ = 0;
  std::vector<unsigned char> bytes_;
  std::thread reader_;
};

}  // namespace tarvex::test
