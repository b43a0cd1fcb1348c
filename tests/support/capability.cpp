#include "support/capability.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net/icmp.h"

namespace tarvex::test {

namespace {

std::string SetEffective(int capability, bool on) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // pid 0: this thread
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0)
    return std::string("capget failed: ") + std::strerror(errno);
  const unsigned bit = 1u << (capability % 32);
  if (on)
    data[capability / 32].effective |= bit;
  else
    data[capability / 32].effective &= ~bit;
  if (::syscall(SYS_capset, &header, data) != 0)
    return std::string("capset failed: ") + std::strerror(errno);
  return "";
}

}  // namespace

std::string DropCapabilityForThisThread(int capability) {
  return SetEffective(capability, false);
}

std::string RaiseCapabilityForThisThread(int capability) {
  return SetEffective(capability, true);
}

std::string NoEchoSocket() {
  HANDLE icmp = IcmpCreateFile();
  if (icmp != ICMP_INVALID_HANDLE) {
    IcmpCloseHandle(icmp);
    return "";
  }
  return std::string("no echo socket can be opened (") + std::strerror(errno) +
         "): needs CAP_NET_RAW or a group in net.ipv4.ping_group_range";
}

}  // namespace tarvex::test
