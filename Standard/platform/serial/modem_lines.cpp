// Modem-line status: the driver's lines, or the source a test installs.
#include <sys/ioctl.h>

#include <cerrno>
#include <mutex>

#include "comm_port.h"

namespace {

// The lines as the serial driver reports them. Line changes are not signalled:
// the driver's change wait (TIOCMIWAIT) blocks a thread and cannot be polled.
class DriverModemLines : public ModemLineSource {
 public:
  explicit DriverModemLines(int fd) : fd_(fd) {}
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
  int ChangeFd() const override { return -1; }

 private:
  int fd_;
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
