// The main of a test program that needs Qt widgets: the application object is
// made only when tests run, not while CTest lists them (listing has no display).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/qt/window_system.h"
#include "support/temp_dir.h"

namespace tarvex::test {

// The window system every test of the program uses, installed before the first test.
inline QtWindowSystem*& TestWindowSystem() {
  static QtWindowSystem* system = nullptr;
  return system;
}

inline int RunQtTests(int argc, char** argv, int (*child_role)(int, char**) = nullptr) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
  }
  testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  auto system = std::make_unique<QtWindowSystem>();
  system->Install();
  TestWindowSystem() = system.get();
  // A test that needs a second process runs this program again in a role.
  if (child_role) {
    if (int code = child_role(argc, argv); code >= 0) return code;
  }
  // The program's per-user sockets (single instance, DDE service) go to a
  // folder of this run, so test programs running side by side never meet. A
  // role above keeps the folder its starter gave it.
  TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  int result = RUN_ALL_TESTS();
  TestWindowSystem() = nullptr;
  return result;
}

}  // namespace tarvex::test
