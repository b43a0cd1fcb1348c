// The calendar clock the program reads for dates (the day stamp, dated output
// files, client lines) and the plug-ins read for their waits, with one seam
// through which tests move it, so a day change or a long wait can be driven
// without waiting for it.
#pragma once

#include <ctime>
#include <functional>
#include <optional>

using ClockSource = std::function<std::time_t()>;

// Now, from the installed source; in a module without one (a plug-in) from the
// program that loaded it; else the system clock.
std::time_t CurrentTime();
// Installs `source` (empty: the system clock again); returns the one it replaces.
ClockSource SetClockSource(ClockSource source);

// While it lives, the plug-ins this program loaded read `taken` as now: a write
// that waited for its plug-in is dated when it was taken, not when it finally
// went. An empty `taken` lets them read the clock again (a call made at once,
// inside the box of a write that waited). The program's own reads never
// change. Scopes nest; each puts back what it found.
class PluginTimeScope {
 public:
  explicit PluginTimeScope(std::optional<std::time_t> taken);
  ~PluginTimeScope();
  PluginTimeScope(const PluginTimeScope&) = delete;
  PluginTimeScope& operator=(const PluginTimeScope&) = delete;

 private:
  std::optional<std::time_t> outer_;
};

// The program's clock for the plug-ins it loads, or the time a scope set; exported by the program's
// executable (link option TARVEX_PROGRAM_EXPORTS in CMake).
extern "C" __attribute__((visibility("default"))) std::time_t TarvexProgramTime();
