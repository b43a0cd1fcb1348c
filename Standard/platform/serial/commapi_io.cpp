// Reading, writing and the cancellable event wait.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "comm_port.h"

namespace {

using tarvex::serial::CommPort;
using tarvex::serial::Fail;
using tarvex::serial::FailErrno;
using tarvex::serial::PortFromHandle;
using Clock = std::chrono::steady_clock;

void Complete(OVERLAPPED* overlapped, DWORD error, DWORD count) {
  if (overlapped) {
    overlapped->Internal = error;
    overlapped->InternalHigh = count;
  }
}

void DrainEventFd(int fd) {
  std::uint64_t count = 0;
  while (::read(fd, &count, sizeof count) == sizeof count) {
  }
}

int QueuedBytes(int fd) {
  int queued = 0;
  return ::ioctl(fd, FIONREAD, &queued) == 0 ? queued : 0;
}

// Whether bytes are queued: asked of the device, or already told by the poll
// that just returned.
enum class Queued { Ask, Yes, No };

// Events of the mask that have happened, looked at without waiting. Caller holds the mutex.
DWORD PendingEvents(CommPort& port, bool modem_signalled, Queued queued) {
  DWORD events = 0;
  if ((port.mask & EV_RXCHAR) &&
      (queued == Queued::Ask ? QueuedBytes(port.fd) > 0 : queued == Queued::Yes)) {
    events |= EV_RXCHAR;
  }
  if (modem_signalled) {
    DWORD lines = 0;
    int error = 0;
    if (port.modem->Get(&lines, &error)) {
      DWORD changed = lines ^ port.last_modem;
      port.last_modem = lines;
      if (changed & MS_CTS_ON) events |= EV_CTS;
      if (changed & MS_DSR_ON) events |= EV_DSR;
      if (changed & MS_RLSD_ON) events |= EV_RLSD;
      if (changed & MS_RING_ON) events |= EV_RING;
    }
  }
  return events & port.mask;
}

bool HungUp(int fd) {
  pollfd p{fd, 0, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR));
}

// Milliseconds left until `deadline`, for poll(); -1 waits without end.
int Remaining(bool bounded, Clock::time_point deadline) {
  if (!bounded) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until the port's wait completes, is cancelled or the device goes away.
BOOL FinishWait(CommPort& port, DWORD* transferred, bool wait) {
  std::unique_lock lock(port.mutex);
  bool modem_signalled = false;
  // A wait that may block asks its poll, which returns at once when bytes are
  // already queued; each wake-up then reads the answer off the poll. A port
  // that hung up is asked, so that bytes still queued come before the loss.
  Queued queued = wait ? Queued::No : Queued::Ask;
  for (;;) {
    if (!port.wait_armed) return Fail(ERROR_INVALID_PARAMETER);
    DWORD events = 0;
    if (!port.wait_cancelled) {
      events = PendingEvents(port, modem_signalled, port.lost ? Queued::Ask : queued);
      modem_signalled = false;
      if (events == 0 && port.lost) {
        port.wait_armed = false;
        Complete(port.wait_overlapped, ERROR_DEVICE_REMOVED, 0);
        return Fail(ERROR_DEVICE_REMOVED);
      }
    }
    if (port.wait_cancelled || events != 0) {
      // A cancelled wait completes with an empty mask.
      if (port.wait_events) *port.wait_events = events;
      Complete(port.wait_overlapped, 0, events);
      port.wait_armed = false;
      port.wait_cancelled = false;
      if (transferred) *transferred = 0;
      return TRUE;
    }
    if (!wait) return Fail(ERROR_IO_INCOMPLETE);

    pollfd fds[3] = {{port.fd, static_cast<short>((port.mask & EV_RXCHAR) ? POLLIN : 0), 0},
                     {port.cancel_fd, POLLIN, 0},
                     {port.modem->ChangeFd(), POLLIN, 0}};
    lock.unlock();
    int rc = ::poll(fds, fds[2].fd >= 0 ? 3 : 2, -1);
    int error = errno;
    lock.lock();
    if (rc < 0) {
      if (error == EINTR) continue;
      port.wait_armed = false;
      return FailErrno(error);
    }
    if (fds[1].revents & POLLIN) DrainEventFd(port.cancel_fd);
    if (fds[2].fd >= 0 && (fds[2].revents & POLLIN)) {
      DrainEventFd(fds[2].fd);
      modem_signalled = true;
    }
    queued = (fds[0].revents & POLLIN) ? Queued::Yes : Queued::No;
    // A hang-up with bytes still queued delivers the bytes first.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) port.lost = true;
  }
}

}  // namespace

BOOL SetCommMask(HANDLE handle, DWORD mask) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  std::lock_guard lock(port->mutex);
  port->mask = mask;
  if (port->wait_armed) {
    port->wait_cancelled = true;
    std::uint64_t one = 1;
    if (::write(port->cancel_fd, &one, sizeof one) != sizeof one) return FailErrno(errno);
  }
  return TRUE;
}

BOOL GetCommMask(HANDLE handle, DWORD* mask) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  if (mask == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(port->mutex);
  *mask = port->mask;
  return TRUE;
}

BOOL WaitCommEvent(HANDLE handle, DWORD* event_mask, OVERLAPPED* overlapped) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  if (event_mask == nullptr || overlapped == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(port->mutex);
  // A refused wait leaves its failure in the record, so GetOverlappedResult on
  // it reports that failure rather than the previous wait's result.
  if (port->wait_armed) return Fail(ERROR_INVALID_PARAMETER);
  DWORD refused = port->lost ? ERROR_DEVICE_REMOVED : port->mask == 0 ? ERROR_INVALID_PARAMETER : 0;
  if (refused) {
    Complete(overlapped, refused, 0);
    return Fail(refused);
  }
  *event_mask = 0;
  port->wait_armed = true;
  port->wait_cancelled = false;
  port->wait_overlapped = overlapped;
  port->wait_events = event_mask;
  Complete(overlapped, ERROR_IO_PENDING, 0);
  return Fail(ERROR_IO_PENDING);
}

BOOL GetOverlappedResult(HANDLE handle, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  if (overlapped == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  {
    std::lock_guard lock(port->mutex);
    bool is_wait = port->wait_armed && port->wait_overlapped == overlapped;
    if (!is_wait) {
      // Reads and writes have completed already; report what they stored.
      if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
      if (overlapped->Internal != 0) return Fail(static_cast<DWORD>(overlapped->Internal));
      return TRUE;
    }
  }
  return FinishWait(*port, transferred, wait != FALSE);
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD length, DWORD* read, OVERLAPPED* overlapped) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  if (read) *read = 0;
  if (buffer == nullptr && length > 0) return Fail(ERROR_INVALID_PARAMETER);
  COMMTIMEOUTS t;
  {
    std::lock_guard lock(port->mutex);
    t = port->timeouts;
  }
  // MAXDWORD, 0, 0 returns at once with what is queued. Otherwise the total
  // time-out bounds the whole read, the interval time-out the gap between bytes.
  bool immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                   t.ReadTotalTimeoutConstant == 0;
  std::uint64_t total =
      std::uint64_t{t.ReadTotalTimeoutMultiplier} * length + t.ReadTotalTimeoutConstant;
  bool bounded = total > 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(total);
  bool has_interval = t.ReadIntervalTimeout > 0 && t.ReadIntervalTimeout != MAXDWORD;

  auto* bytes = static_cast<unsigned char*>(buffer);
  DWORD done = 0;
  while (done < length) {
    ssize_t n = ::read(port->fd, bytes + done, length - done);
    if (n > 0) {
      done += static_cast<DWORD>(n);
      continue;
    }
    // A raw terminal with no byte queued reads 0, as does one that hung up:
    // only the hang-up is an end.
    int error = n == 0 ? (HungUp(port->fd) ? EIO : EAGAIN) : errno;
    if (error == EIO) {
      std::lock_guard lock(port->mutex);
      port->lost = true;
      Complete(overlapped, ERROR_DEVICE_REMOVED, done);
      if (read) *read = done;
      return Fail(ERROR_DEVICE_REMOVED);
    }
    if (error != EAGAIN && error != EINTR) {
      Complete(overlapped, ErrorFromErrno(error), done);
      if (read) *read = done;
      return FailErrno(error);
    }
    if (error == EINTR) continue;
    if (immediate) break;
    int timeout = Remaining(bounded, deadline);
    if (has_interval && done > 0) {
      int gap = static_cast<int>(t.ReadIntervalTimeout);
      timeout = timeout < 0 ? gap : std::min(timeout, gap);
    }
    if (timeout == 0) break;
    pollfd fd{port->fd, POLLIN, 0};
    int rc = ::poll(&fd, 1, timeout);
    if (rc == 0) break;
    if (rc < 0 && errno != EINTR) {
      Complete(overlapped, ErrorFromErrno(errno), done);
      return FailErrno(errno);
    }
  }
  Complete(overlapped, 0, done);
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD length, DWORD* written,
               OVERLAPPED* overlapped) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  if (written) *written = 0;
  if (buffer == nullptr && length > 0) return Fail(ERROR_INVALID_PARAMETER);
  COMMTIMEOUTS t;
  {
    std::lock_guard lock(port->mutex);
    t = port->timeouts;
  }
  std::uint64_t total =
      std::uint64_t{t.WriteTotalTimeoutMultiplier} * length + t.WriteTotalTimeoutConstant;
  bool bounded = total > 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(total);

  const auto* bytes = static_cast<const unsigned char*>(buffer);
  DWORD done = 0;
  while (done < length) {
    ssize_t n = ::write(port->fd, bytes + done, length - done);
    if (n > 0) {
      done += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      int error = errno;
      DWORD code = error == EIO ? ERROR_DEVICE_REMOVED : ErrorFromErrno(error);
      Complete(overlapped, code, done);
      if (written) *written = done;
      return Fail(code);
    }
    // The device takes no more for now: wait for room until the time-out, which
    // ends the write short but successful, as the caller checks the count.
    int timeout = Remaining(bounded, deadline);
    if (timeout == 0) break;
    pollfd fd{port->fd, POLLOUT, 0};
    int rc = ::poll(&fd, 1, timeout);
    if (rc == 0) break;
    if (rc < 0 && errno != EINTR) {
      Complete(overlapped, ErrorFromErrno(errno), done);
      if (written) *written = done;
      return FailErrno(errno);
    }
    if (rc > 0 && (fd.revents & (POLLHUP | POLLERR)) && !(fd.revents & POLLOUT)) {
      Complete(overlapped, ERROR_DEVICE_REMOVED, done);
      if (written) *written = done;
      return Fail(ERROR_DEVICE_REMOVED);
    }
  }
  Complete(overlapped, 0, done);
  if (written) *written = done;
  return TRUE;
}
