// For a test that loads plug-ins as the program does: the program's folder is
// the one holding the test's plug-ins, and the program's clock stands at `now`
// until the test moves it. Both are given back at the end of the scope.
#pragma once

#include <ctime>

#include "app/tessmark_app.h"
#include "platform/core/clock.h"
#include "support/local_noon.h"

namespace tarvex::test {

class TestPluginsAndClock {
 public:
  TestPluginsAndClock() : saved_folder_(ProgramFolder) {
    ProgramFolder = TARVEX_TEST_PROGRAM_DIR;
    SetClockSource([this] { return now; });
  }
  ~TestPluginsAndClock() {
    SetClockSource(nullptr);
    ProgramFolder = saved_folder_;
  }
  TestPluginsAndClock(const TestPluginsAndClock&) = delete;
  TestPluginsAndClock& operator=(const TestPluginsAndClock&) = delete;

  std::time_t now = LocalNoon(2017, 3, 5);

 private:
  CString saved_folder_;
};

}  // namespace tarvex::test
