// The signals that stop a program from outside (a logout or a service stop,
// Ctrl+C, a closed terminal), as the cases of a test that sends each.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

namespace tarvex::test {

struct StopSignalCase {
  const char* name;
  int signal;
};

inline void PrintTo(const StopSignalCase& c, std::ostream* os) {
  *os << c.name;
}

inline auto StopSignalCases() {
  return testing::Values(StopSignalCase{"Term", SIGTERM}, StopSignalCase{"Int", SIGINT},
                         StopSignalCase{"Hup", SIGHUP});
}

inline std::string StopSignalCaseName(const testing::TestParamInfo<StopSignalCase>& info) {
  return info.param.name;
}

}  // namespace tarvex::test
