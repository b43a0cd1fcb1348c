// A private common application-data folder and a fixed time zone for the log
// tests, so file names and time stamps are known in advance.
#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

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

inline std::string ReadText(const std::filesystem::path& file) {
  auto bytes = ReadBytes(file);
  return {bytes.begin(), bytes.end()};
}

// 2026-03-14 12:00:00 UTC, plus `seconds`.
inline std::time_t At(long seconds = 0) {
  return 1773489600 + seconds;
}

}  // namespace tarvex::test
