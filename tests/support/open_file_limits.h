// The limit of open files of a running process, as its /proc entry shows it.
#pragma once

#include <sys/types.h>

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

}  // namespace tarvex::test
