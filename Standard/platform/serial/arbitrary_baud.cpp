#include "arbitrary_baud.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cerrno>

// <sys/ioctl.h> would bring the C library's termios types back in.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace tarvex::serial {

namespace {

struct RateCode {
  unsigned rate;
  unsigned code;
};
// Rates of the speed table keep their own code, which every driver knows.
constexpr RateCode kRateCodes[] = {
    {50, B50},         {75, B75},         {110, B110},        {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},        {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},      {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},  {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}};

unsigned CodeOf(unsigned rate) {
  for (const RateCode& entry : kRateCodes) {
    if (entry.rate == rate) return entry.code;
  }
  return BOTHER;
}

}  // namespace

int SetLineRate(int fd, unsigned rate) {
  if (rate == 0) return EINVAL;  // rate 0 hangs the line up; it is no line rate
  termios2 tio{};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return errno;
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  const unsigned code = CodeOf(rate);
  tio.c_cflag |= code | (code << IBSHIFT);
  tio.c_ispeed = rate;
  tio.c_ospeed = rate;
  if (::ioctl(fd, TCSETS2, &tio) != 0) return errno;
  // A driver that cannot make the rate keeps another one without an error.
  termios2 now{};
  if (::ioctl(fd, TCGETS2, &now) != 0) return errno;
  return now.c_ospeed == rate ? 0 : EINVAL;
}

unsigned LineRate(int fd) {
  termios2 tio{};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return 0;
  return tio.c_ospeed;
}

}  // namespace tarvex::serial
