#include "child_processes.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tarvex::test {

std::vector<StartedChild> ChildrenNamed(pid_t parent, const std::string& name) {
  std::vector<StartedChild> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string text;
    if (!std::getline(in, text)) continue;
    // "pid (comm) state ppid ...": the name may hold blanks, the last ")" ends it.
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (text.substr(open + 1, close - open - 1) != name) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid != parent || state == "Z") continue;
    // Field 22 is the start time; 19 fields follow the parent id up to it.
    std::string skip;
    for (int i = 0; i < 17; ++i) rest >> skip;
    unsigned long long started = 0;
    rest >> started;
    found.push_back({static_cast<pid_t>(std::stol(pid)), started});
  }
  return found;
}

}  // namespace tarvex::test
