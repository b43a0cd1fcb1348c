// Opening and closing ports.
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <typeinfo>

#include "comm_port.h"

namespace {

bool IsComNumber(std::string_view name, int* number) {
  if (name.size() < 4 || std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
      std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
      std::toupper(static_cast<unsigned char>(name[2])) != 'M') {
    return false;
  }
  int n = 0;
  for (char c : name.substr(3)) {
    if (!std::isdigit(static_cast<unsigned char>(c)) || n > 100000) return false;
    n = n * 10 + (c - '0');
  }
  *number = n;
  return n >= 1;
}

}  // namespace

namespace tarvex::serial {

BOOL FailErrno(int error) {
  SetLastError(ErrorFromErrno(error));
  return FALSE;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

CommPort* PortFromHandle(HANDLE handle) {
  CommPort* port = nullptr;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    // Every call on a port asks this, several times a reading: the exact type
    // is cheaper to check than a cast through the hierarchy.
    auto* object = static_cast<platform::KernelObject*>(handle);
    if (typeid(*object) == typeid(CommPort)) port = static_cast<CommPort*>(object);
  }
  if (!port) SetLastError(ERROR_INVALID_HANDLE);
  return port;
}

CommPort::~CommPort() {
  modem.reset();
  ::close(cancel_fd);
  ::close(fd);
}

}  // namespace tarvex::serial

using tarvex::serial::CommPort;

std::string SerialDevicePath(const char* name) {
  std::string_view n = name ? name : "";
  if (n.starts_with("\\\\.\\")) n.remove_prefix(4);
  if (n.starts_with("/")) return std::string(n);
  int number = 0;
  if (IsComNumber(n, &number)) return "/dev/ttyS" + std::to_string(number - 1);
  return "/dev/" + std::string(n);
}

HANDLE CreateFileA(const char* name, DWORD access, DWORD share_mode, void*, DWORD creation, DWORD,
                   HANDLE) {
  if (name == nullptr || *name == '\0' || creation != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int mode = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
             : (access & GENERIC_WRITE)                          ? O_WRONLY
                                                                 : O_RDONLY;
  std::string path = SerialDevicePath(name);
  int fd = ::open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto fail = [fd](int error) {
    ::close(fd);
    SetLastError(ErrorFromErrno(error));
    return INVALID_HANDLE_VALUE;
  };
  if (!::isatty(fd)) return fail(ENOTTY);
  // An unshared open keeps every other opener out, whatever process it is.
  if (share_mode == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return fail(errno == EWOULDBLOCK ? EBUSY : errno);
  }
  int cancel_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (cancel_fd < 0) return fail(errno);

  auto* port = new CommPort(fd, cancel_fd);
  port->modem = tarvex::serial::MakeModemLineSource(fd);
  DWORD status = 0;
  int error = 0;
  if (port->modem->Get(&status, &error)) port->last_modem = status;
  SetLastError(0);
  return static_cast<platform::KernelObject*>(port);
}
