// Line settings, queues, time-outs, purging and line errors.
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "arbitrary_baud.h"
#include "comm_port.h"

namespace {

using tarvex::serial::Fail;
using tarvex::serial::FailErrno;
using tarvex::serial::PortFromHandle;

// Raw 8-bit transfer with the DCB's framing; false when the DCB asks for what
// termios cannot do. The rate is set afterwards, through SetLineRate.
bool DcbToTermios(const DCB& dcb, termios* tio) {
  tcflag_t size = 0;
  switch (dcb.ByteSize) {
    case 5:
      size = CS5;
      break;
    case 6:
      size = CS6;
      break;
    case 7:
      size = CS7;
      break;
    case 8:
      size = CS8;
      break;
    default:
      return false;
  }
  if (dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS) return false;

  ::cfmakeraw(tio);
  tio->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio->c_cflag |= size | CLOCAL | CREAD;
  switch (dcb.Parity) {
    case ODDPARITY:
      tio->c_cflag |= PARENB | PARODD;
      break;
    case EVENPARITY:
      tio->c_cflag |= PARENB;
      break;
    case MARKPARITY:
      tio->c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case SPACEPARITY:
      tio->c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  // Linux has no 1.5 stop bits apart from the 5-bit case, where CSTOPB means 1.5.
  if (dcb.StopBits != ONESTOPBIT) tio->c_cflag |= CSTOPB;
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) tio->c_cflag |= CRTSCTS;
  tio->c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  if (dcb.fParity) tio->c_iflag |= INPCK;
  if (dcb.fOutX) tio->c_iflag |= IXON;
  if (dcb.fInX) tio->c_iflag |= IXOFF;
  tio->c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  tio->c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  // The descriptor is non-blocking; reads return what is queued.
  tio->c_cc[VMIN] = 0;
  tio->c_cc[VTIME] = 0;
  return true;
}

// The driver's answer when a device has no modem lines or counters at all (a
// pseudo-terminal): nothing to set or read there, not a failure.
bool NoSuchLines(int error) {
  return error == ENOTTY || error == EINVAL;
}

// DTR and RTS held as the DCB says; 0 or the errno of a device that refused.
int ApplyOutputLines(int fd, const DCB& dcb) {
  int dtr = TIOCM_DTR;
  int rts = TIOCM_RTS;
  if (::ioctl(fd, dcb.fDtrControl == DTR_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &dtr) != 0 &&
      !NoSuchLines(errno)) {
    return errno;
  }
  if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE &&
      ::ioctl(fd, dcb.fRtsControl == RTS_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &rts) != 0 &&
      !NoSuchLines(errno)) {
    return errno;
  }
  return 0;
}

}  // namespace

BOOL GetCommState(HANDLE handle, DCB* dcb) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  if (dcb == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  termios tio{};
  if (::tcgetattr(port->fd, &tio) != 0) return FailErrno(errno);
  std::lock_guard lock(port->mutex);
  DCB out = port->dcb;
  out.BaudRate = tarvex::serial::LineRate(port->fd);
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      out.ByteSize = 5;
      break;
    case CS6:
      out.ByteSize = 6;
      break;
    case CS7:
      out.ByteSize = 7;
      break;
    default:
      out.ByteSize = 8;
      break;
  }
  if (!(tio.c_cflag & PARENB)) {
    out.Parity = NOPARITY;
  } else if (tio.c_cflag & CMSPAR) {
    out.Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  } else {
    out.Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  }
  if (!(tio.c_cflag & CSTOPB)) {
    out.StopBits = ONESTOPBIT;
  } else if (out.StopBits != ONE5STOPBITS) {
    out.StopBits = TWOSTOPBITS;
  }
  out.fOutxCtsFlow = (tio.c_cflag & CRTSCTS) ? 1 : 0;
  out.fParity = (tio.c_iflag & INPCK) ? 1 : 0;
  out.fOutX = (tio.c_iflag & IXON) ? 1 : 0;
  out.fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
  out.XonChar = static_cast<char>(tio.c_cc[VSTART]);
  out.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
  *dcb = out;
  return TRUE;
}

BOOL SetCommState(HANDLE handle, const DCB* dcb) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  if (dcb == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  termios tio{};
  if (::tcgetattr(port->fd, &tio) != 0) return FailErrno(errno);
  if (!DcbToTermios(*dcb, &tio)) return FailErrno(EINVAL);
  if (::tcsetattr(port->fd, TCSANOW, &tio) != 0) return FailErrno(errno);
  // Any rate the device can make, in the speed table or not (56700 is not).
  if (int error = tarvex::serial::SetLineRate(port->fd, dcb->BaudRate); error != 0)
    return FailErrno(error);
  if (int error = ApplyOutputLines(port->fd, *dcb)) return FailErrno(error);
  std::lock_guard lock(port->mutex);
  port->dcb = *dcb;
  return TRUE;
}

BOOL SetupComm(HANDLE handle, DWORD in_queue, DWORD out_queue) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  if (in_queue == 0 || out_queue == 0) return Fail(ERROR_INVALID_PARAMETER);
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  if (timeouts == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(port->mutex);
  port->timeouts = *timeouts;
  return TRUE;
}

BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  if (timeouts == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(port->mutex);
  *timeouts = port->timeouts;
  return TRUE;
}

BOOL PurgeComm(HANDLE handle, DWORD flags) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  bool in = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
  bool out = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
  if (!in && !out) return TRUE;
  if (::tcflush(port->fd, in && out ? TCIOFLUSH : in ? TCIFLUSH : TCOFLUSH) != 0) {
    return FailErrno(errno);
  }
  return TRUE;
}

BOOL ClearCommError(HANDLE handle, DWORD* errors, COMSTAT* stat) {
  auto* port = PortFromHandle(handle);
  if (!port) return FALSE;
  int queued_in = 0;
  if (::ioctl(port->fd, FIONREAD, &queued_in) != 0) return FailErrno(errno);
  int queued_out = 0;
  if (::ioctl(port->fd, TIOCOUTQ, &queued_out) != 0) {
    if (!NoSuchLines(errno)) return FailErrno(errno);
    queued_out = 0;
  }

  // Line errors are the driver's counters since the last call; devices without
  // counters (pseudo-terminals) have none.
  DWORD found = 0;
  serial_icounter_struct counts{};
  if (port->no_icount.load(std::memory_order_relaxed)) {
    // Asked once and refused: a device gains no counters while it is open.
  } else if (::ioctl(port->fd, TIOCGICOUNT, &counts) != 0) {
    if (!NoSuchLines(errno)) return FailErrno(errno);
    port->no_icount = true;
  } else {
    const int now[5] = {counts.frame, counts.overrun, counts.parity, counts.brk,
                        counts.buf_overrun};
    std::lock_guard lock(port->mutex);
    if (port->have_icount) {
      constexpr DWORD kFlags[5] = {CE_FRAME, CE_OVERRUN, CE_RXPARITY, CE_BREAK, CE_RXOVER};
      for (int i = 0; i < 5; ++i) {
        if (now[i] != port->icount[i]) found |= kFlags[i];
      }
    }
    std::copy(std::begin(now), std::end(now), port->icount);
    port->have_icount = true;
  }
  if (errors) *errors = found;
  if (stat) {
    *stat = COMSTAT{};
    stat->cbInQue = static_cast<DWORD>(queued_in);
    stat->cbOutQue = static_cast<DWORD>(queued_out);
  }
  return TRUE;
}
