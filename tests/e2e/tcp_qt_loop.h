// The program's window system and a bounded run of its event loop, for the
// tests of indicators on the program's own event loop.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <functional>

#include "platform/qt/window_system.h"
#include "support/qt_test_main.h"

namespace tarvex::test {

// The window system of the test program (see main.cpp), with the program's
// timers running 100 times faster: the scale is read once, at the first timer.
// Installed again on every call, with its socket notifier host, which a test of
// the notifiers alone removes.
inline QtWindowSystem* E2eWindowSystem() {
  static const bool scaled = [] { return ::setenv("TARVEX_TIMER_SCALE", "100", 1) == 0; }();
  (void)scaled;
  TestWindowSystem()->Install();
  return TestWindowSystem();
}

// Runs the event loop until `done` holds (true) or `timeout_ms` passes (false).
// `done` is asked once per turn: it may take what it waits for (an accept).
inline bool RunQtUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() >= timeout_ms) {
      // What is ready is served once more: a loaded machine may have held
      // this thread off the processor for the whole time.
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      return done();
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

}  // namespace tarvex::test
