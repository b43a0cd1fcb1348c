// Modem-line status: the driver's lines, or the source a test installs.
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>

#include "comm_port.h"

namespace {

// Interrupts a thread blocked in the driver's line-change wait; its handler does nothing.
int WakeSignal() {
  return SIGRTMIN + 4;
}

bool WakeSignalInstalled() {
  static const bool installed = tarvex::serial::InstallWakeHandler(WakeSignal());
  return installed;
}

// The lines as the serial driver reports them. The driver's change wait
// (TIOCMIWAIT) blocks and cannot be polled, so a small thread sits in it and
// counts an eventfd up after each change. Devices without modem lines (a
// pseudo-terminal) get no thread and never signal a change.
class DriverModemLines : public ModemLineSource {
 public:
  explicit DriverModemLines(int fd) : fd_(fd) {
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) return;
    // Without its handler the wake signal would end the program instead of
    // the wait; then line changes are simply not watched (the status is still
    // read on demand).
    if (!WakeSignalInstalled()) return;
    change_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (change_fd_ < 0) return;
    watcher_ = std::thread([this] { Watch(); });
  }

  ~DriverModemLines() override {
    if (watcher_.joinable()) {
      stop_ = true;
      // The signal may land just before the thread enters its wait, so it is
      // sent again until the thread has left.
      std::unique_lock lock(mutex_);
      while (!finished_) {
        ::pthread_kill(watcher_.native_handle(), WakeSignal());
        left_.wait_for(lock, std::chrono::milliseconds(5));
      }
      lock.unlock();
      watcher_.join();
    }
    if (change_fd_ >= 0) ::close(change_fd_);
  }

  bool Get(DWORD* status, int* error) override {
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) {
      *error = errno;
      return false;
    }
    *status = ((lines & TIOCM_CTS) ? MS_CTS_ON : 0) | ((lines & TIOCM_DSR) ? MS_DSR_ON : 0) |
              ((lines & TIOCM_RI) ? MS_RING_ON : 0) | ((lines & TIOCM_CD) ? MS_RLSD_ON : 0);
    return true;
  }
  int ChangeFd() const override { return change_fd_; }

 private:
  void Watch() {
    while (!stop_) {
      if (::ioctl(fd_, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RNG) == 0) {
        std::uint64_t one = 1;
        (void)!::write(change_fd_, &one, sizeof one);
      } else if (errno != EINTR) {
        break;  // no change wait in this driver, or the device went away
      }
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
    left_.notify_all();
  }

  int fd_;
  int change_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable left_;
  bool finished_ = false;
  std::thread watcher_;
};

std::mutex factory_mutex;
ModemLineSourceFactory installed_factory;

}  // namespace

ModemLineSourceFactory SetModemLineSourceFactory(ModemLineSourceFactory factory) {
  std::lock_guard lock(factory_mutex);
  std::swap(installed_factory, factory);
  return factory;
}

namespace tarvex::serial {

bool InstallWakeHandler(int signal) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait must return EINTR
  return ::sigaction(signal, &action, nullptr) == 0;
}

std::unique_ptr<ModemLineSource> MakeModemLineSource(int device_fd) {
  {
    std::lock_guard lock(factory_mutex);
    if (installed_factory) {
      if (auto source = installed_factory(device_fd)) return source;
    }
  }
  return std::make_unique<DriverModemLines>(device_fd);
}

}  // namespace tarvex::serial

BOOL GetCommModemStatus(HANDLE handle, DWORD* status) {
  auto* port = tarvex::serial::PortFromHandle(handle);
  if (!port) return FALSE;
  if (status == nullptr) return tarvex::serial::Fail(ERROR_INVALID_PARAMETER);
  int error = 0;
  DWORD lines = 0;
  if (!port->modem->Get(&lines, &error)) return tarvex::serial::FailErrno(error);
  *status = lines;
  return TRUE;
}
