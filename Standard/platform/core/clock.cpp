#include "clock.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& SourceLock() {
  static std::mutex lock;
  return lock;
}

ClockSource& Source() {
  static ClockSource source;
  return source;
}

}  // namespace

std::time_t CurrentTime() {
  std::lock_guard lock(SourceLock());
  return Source() ? Source()() : std::time(nullptr);
}

ClockSource SetClockSource(ClockSource source) {
  std::lock_guard lock(SourceLock());
  return std::exchange(Source(), std::move(source));
}
