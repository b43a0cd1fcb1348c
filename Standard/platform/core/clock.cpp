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

// What the plug-ins read instead of the clock while a write that waited runs.
std::optional<std::time_t>& PluginTime() {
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

PluginTimeScope::PluginTimeScope(std::optional<std::time_t> taken) {
  std::lock_guard lock(SourceLock());
  outer_ = std::exchange(PluginTime(), taken);
}

PluginTimeScope::~PluginTimeScope() {
  std::lock_guard lock(SourceLock());
  PluginTime() = outer_;
}

extern "C" std::time_t TarvexProgramTime() {
  {
    std::lock_guard lock(SourceLock());
    if (PluginTime()) return *PluginTime();
  }
  std::time_t now = 0;
  return TimeHere(now) ? now : std::time(nullptr);
}
