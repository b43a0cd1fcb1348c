// The calendar clock the program reads for dates (the day stamp, dated output
// files, client lines) and the plug-ins read for their waits, with one seam
// through which tests move it, so a day change or a long wait can be driven
// without waiting for it.
#pragma once

#include <ctime>
#include <functional>

using ClockSource = std::function<std::time_t()>;

// Now, from the installed source; in a module without one (a plug-in) from the
// program that loaded it; else the system clock.
std::time_t CurrentTime();
// Installs `source` (empty: the system clock again); returns the one it replaces.
ClockSource SetClockSource(ClockSource source);

// The program's clock for the plug-ins it loads; exported by the program's
// executable (link option TARVEX_PROGRAM_EXPORTS in CMake).
extern "C" __attribute__((visibility("default"))) std::time_t TarvexProgramTime();
