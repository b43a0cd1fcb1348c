// Stand-ins for programs that the code under test starts (an opener, a
// browser): shell scripts that write their arguments, one a line, to a file
// of their own and exit with a given code. Nothing real is started.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "wait_until.h"

namespace tarvex::test {

// Writes `bin`/`name`; returns the file its arguments will be written to.
inline std::filesystem::path MakeFakeProgram(const std::filesystem::path& bin,
                                             const std::string& name, int exit_code) {
  std::filesystem::create_directories(bin);
  const std::filesystem::path program = bin / name;
  const std::filesystem::path record = bin / (name + ".args");
  // The record appears whole (renamed into place), so a reader never sees half of it.
  std::ofstream(program) << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                         << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                         << record.string() << ".tmp\"\nmv \"" << record.string() << ".tmp\" \""
                         << record.string() << "\"\nexit " << exit_code << "\n";
  ::chmod(program.c_str(), 0755);
  return record;
}

// The arguments a fake program was started with, "<not run>" when it was not
// within `limit`.
inline std::string FakeProgramArguments(const std::filesystem::path& record,
                                        std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  if (!WaitUntil([&] { return std::filesystem::exists(record); }, limit)) return "<not run>";
  std::ifstream in(record);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tarvex::test
