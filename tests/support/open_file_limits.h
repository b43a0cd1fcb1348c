// The limit of open files of a running process, and the descriptors it holds,
// as its /proc entry shows them.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvex::test {

// The soft and hard "Max open files" of process `pid`; false when not shown.
inline bool OpenFileLimits(pid_t pid, std::string* soft, std::string* hard) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max open files")) continue;
    std::istringstream fields(line.substr(std::string("Max open files").size()));
    return static_cast<bool>(fields >> *soft >> *hard);
  }
  return false;
}

// The descriptors process `pid` holds open; 0 when they are not shown.
inline std::size_t OpenDescriptors(pid_t pid) {
  std::size_t n = 0;
  if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (const dirent* entry = ::readdir(d)) n += entry->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
}

}  // namespace tarvex::test
