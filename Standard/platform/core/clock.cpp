#include "clock.h"

#include <mutex>
#include <utility>

#include "../module/program_entry.h"

namespace {

std::mutex& SourceLock() {
  static std::mutex lock;
  return lock;
}

ClockSource& Source() {
  static ClockSource source;
  return source;
}

using ProgramClock = std::time_t (*)();

// The clock of the program that loaded this module; NULL in the program itself.
// It stays the same while the module is loaded.
ProgramClock LoadingProgramClock() {
  static const ProgramClock clock = LoadingProgramEntry("TarvexProgramTime", &TarvexProgramTime);
  return clock;
}

// This module's own source's time; false without one.
bool TimeHere(std::time_t& now) {
  std::lock_guard lock(SourceLock());
  if (!Source()) return false;
  now = Source()();
  return true;
}

}  // namespace

std::time_t CurrentTime() {
  std::time_t now = 0;
  if (TimeHere(now)) return now;
  if (ProgramClock program = LoadingProgramClock()) return program();
  return std::time(nullptr);
}

ClockSource SetClockSource(ClockSource source) {
  std::lock_guard lock(SourceLock());
  return std::exchange(Source(), std::move(source));
}

extern "C" std::time_t TarvexProgramTime() {
  std::time_t now = 0;
  return TimeHere(now) ? now : std::time(nullptr);
}
