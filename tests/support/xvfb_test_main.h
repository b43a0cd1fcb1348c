// The main of a Qt test program that runs its tests on an Xvfb display of its
// own, with Qt on X11. Include it from the program's main file only: it also
// defines the leak checker's suppressions for the program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/qt_test_main.h"
#include "support/xvfb.h"

// Qt on X11 asks the session bus for its desktop services; libdbus keeps a
// buffer from that for the life of the process, which is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace tarvex::test {

// Runs the tests on a new Xvfb display. With `only_when` naming an environment
// variable, only while that is set; else on the platform the environment names.
// Listing the tests starts no display.
inline int RunQtTestsOnXvfb(int argc, char** argv, const char* only_when = nullptr) {
  bool listing = false;
  // A death test's child, started anew, runs on its parent's display: one of
  // its own would outlive a child that ends without running destructors.
  bool death_test_child = false;
  for (int i = 1; i < argc; ++i) {
    listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    death_test_child =
        death_test_child || std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
  }
  std::unique_ptr<Xvfb> server;
  if (!listing && !death_test_child &&
      (only_when == nullptr || std::getenv(only_when) != nullptr)) {
    server = std::make_unique<Xvfb>();
    if (!server->ok()) {
      std::fprintf(stderr, "Xvfb did not start (scripts/setup installs xvfb)\n");
      return 1;
    }
    ::setenv("DISPLAY", server->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  return RunQtTests(argc, argv);
}

}  // namespace tarvex::test
