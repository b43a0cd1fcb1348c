// The Qt application and a bounded run of its event loop, for the tests of
// indicators on the program's own event loop.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <functional>

#include "platform/qt/window_system.h"

namespace tarvex::test {

// Made on first use, not at start-up: listing the tests must not need a display.
inline void EnsureQtApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "tests_e2e";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// The program's window system for the tests of this folder, made on first use
// and kept for the test program: timers run 100 times faster (read once, before
// the first timer). Installed again on every call.
inline QtWindowSystem* E2eWindowSystem() {
  static QtWindowSystem* windows = [] {
    ::setenv("TARVEX_TIMER_SCALE", "100", 1);
    EnsureQtApplication();
    return new QtWindowSystem;
  }();
  windows->Install();
  return windows;
}

// Runs the event loop until `done` holds (true) or `timeout_ms` passes (false).
// `done` is asked once per turn: it may take what it waits for (an accept).
inline bool RunQtUntil(const std::function<bool()>& done, int timeout_ms = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() >= timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

}  // namespace tarvex::test
