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

// The time of the write that waited, while the output host's call for it runs.
std::optional<std::time_t>& Taken() {
  static std::optional<std::time_t> taken;
  return taken;
}

using ProgramClock = std::time_t (*)();

// The clock of the program that loaded this module; NULL in the program itself.
// It stays the same while the module is loaded.
ProgramClock LoadingProgramClock() {
  static const ProgramClock clock = LoadingProgramEntry("TarvexProgramTime", &TarvexProgramTime);
  return clock;
}

// The taken time of the program that loaded this module; NULL in the program.
ProgramClock LoadingProgramTakenTime() {
  static const ProgramClock taken =
      LoadingProgramEntry("TarvexProgramTakenTime", &TarvexProgramTakenTime);
  return taken;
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

std::time_t TakenTime() {
  if (ProgramClock program = LoadingProgramTakenTime()) return program();
  return TarvexProgramTakenTime();
}

TakenTimeScope::TakenTimeScope(std::optional<std::time_t> taken) {
  std::lock_guard lock(SourceLock());
  outer_ = std::exchange(Taken(), taken);
}

TakenTimeScope::~TakenTimeScope() {
  std::lock_guard lock(SourceLock());
  Taken() = outer_;
}

extern "C" std::time_t TarvexProgramTime() {
  std::time_t now = 0;
  return TimeHere(now) ? now : std::time(nullptr);
}

extern "C" std::time_t TarvexProgramTakenTime() {
  {
    std::lock_guard lock(SourceLock());
    if (Taken()) return *Taken();
  }
  return CurrentTime();
}
