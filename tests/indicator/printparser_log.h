// "log.txt" for the print-capture tests: a private file the application log
// writes to while the object lives, read back as lines without their stamps.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/logger.h"

namespace tarvex::test {

class AppLogFile {
 public:
  explicit AppLogFile(const std::filesystem::path& path) : path_(path), previous_(theLogger) {
    std::ofstream(path_).flush();  // the log writes only while its file exists
    theLogger = new CLogger(path_.c_str());
  }
  ~AppLogFile() {
    delete theLogger;
    theLogger = previous_;
  }
  AppLogFile(const AppLogFile&) = delete;
  AppLogFile& operator=(const AppLogFile&) = delete;

  void Clear() const { std::filesystem::resize_file(path_, 0); }
  // Each line without its "mm-dd-yyyy hh:mm:ss " stamp and its CR LF.
  std::vector<std::string> Lines() const {
    std::ifstream in(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line.size() > 20 ? line.substr(20) : line);
    }
    return lines;
  }

 private:
  std::filesystem::path path_;
  CLogger* previous_;
};

}  // namespace tarvex::test
