// Runs the Qt event loop until a condition holds or a time limit passes.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace tarvex::test {

// True when `done` became true within `limit_ms`; checks every few milliseconds
// while the loop delivers events.
inline bool PumpUntil(const std::function<bool()>& done, int limit_ms = 5000) {
  if (done()) return true;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(2);
  QTimer::singleShot(limit_ms, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// Runs the loop for `ms` milliseconds.
inline void PumpFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace tarvex::test
