#include "support/network_namespace.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

namespace tarvex::test {

namespace {

std::string EnterFreshNamespace(const Sysctls& sysctls) {
  // unshare moves only the calling thread, which is why the body runs on a thread of its own.
  if (::unshare(CLONE_NEWNET) != 0)
    return std::string("cannot create a network namespace (unshare: ") + std::strerror(errno) +
           "); needs root or CAP_SYS_ADMIN";
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 &&
            (ifr.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0);
  if (fd >= 0) ::close(fd);
  if (!up) return "cannot bring up lo in the test's network namespace";
  for (const auto& [key, value] : sysctls) {
    std::ofstream out("/proc/sys/" + key);
    out << value;
    out.close();
    if (!out) return "cannot set " + key + " in the test's network namespace";
  }
  return "";
}

}  // namespace

std::string RunInNetworkNamespace(const Sysctls& sysctls, const std::function<void()>& body) {
  std::string why;
  std::thread runner([&] {
    why = EnterFreshNamespace(sysctls);
    if (why.empty()) body();
  });
  runner.join();
  return why;
}

}  // namespace tarvex::test
