// The calendar clock the program reads for dates (the day stamp, dated output
// files, client lines), with one seam through which tests move it, so a day
// change can be driven without waiting a day.
#pragma once

#include <ctime>
#include <functional>

using ClockSource = std::function<std::time_t()>;

// Now, from the installed source or else the system clock.
std::time_t CurrentTime();
// Installs `source` (empty: the system clock again); returns the one it replaces.
ClockSource SetClockSource(ClockSource source);
