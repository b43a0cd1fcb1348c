// A private common application-data folder and a fixed time zone for the log
// tests, so file names and time stamps are known in advance.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tarvex::test {

class LogEnvironment {
 public:
  LogEnvironment() {
    ::setenv("TARVEX_COMMON_APPDATA", dir_.path().c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~LogEnvironment() { ::unsetenv("TARVEX_COMMON_APPDATA"); }

  // The daily log's folder; made only when a test wants it to exist.
  std::filesystem::path DailyFolder(bool create = true) const {
    auto folder = dir_.path() / "Halvorik Scale Mfg" / "Tarvex_2_30";
    if (create) std::filesystem::create_directories(folder);
    return folder;
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

// Puts a pipe under `path` and runs `write`. True when it came back within two
// seconds; otherwise the pipe is read until it does (so a blocked writer cannot
// hang the test program) and the answer is false.
inline bool ReturnsDespiteAPipe(const std::filesystem::path& path,
                                const std::function<void()>& write) {
  if (::mkfifo(path.c_str(), 0600) != 0) return false;
  auto done = std::async(std::launch::async, write);
  if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return true;
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  char sink[4096];
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    while (reader >= 0 && ::read(reader, sink, sizeof sink) > 0) {
    }
  }
  if (reader >= 0) ::close(reader);
  return false;
}

// 2026-03-14 12:00:00 UTC, plus `seconds`.
inline std::time_t At(long seconds = 0) {
  return 1773489600 + seconds;
}

}  // namespace tarvex::test
