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

// The time the ticket or weight being written was taken, which is what its
// output shows: during the output host's call for a write, the time that write
// was taken (when it waited for its plug-in behind a box, the time it began to
// wait; else the time its call began), however long the call has run by then;
// at any other time now. A plug-in reads it from the program that loaded it;
// its waits (the spacing of reconnections) go by CurrentTime all the same.
std::time_t TakenTime();

// While it lives, TakenTime gives `taken`; an empty `taken` gives now again (a
// call that writes nothing, inside the box of a write). Scopes nest; each puts
// back what it found.
class TakenTimeScope {
 public:
  explicit TakenTimeScope(std::optional<std::time_t> taken);
  ~TakenTimeScope();
  TakenTimeScope(const TakenTimeScope&) = delete;
  TakenTimeScope& operator=(const TakenTimeScope&) = delete;

 private:
  std::optional<std::time_t> outer_;
};

// The program's clock and its taken time for the plug-ins it loads; exported by
// the program's executable (link option TARVEX_PROGRAM_EXPORTS in CMake).
extern "C" __attribute__((visibility("default"))) std::time_t TarvexProgramTime();
extern "C" __attribute__((visibility("default"))) std::time_t TarvexProgramTakenTime();
