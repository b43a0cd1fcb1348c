/*
 * Arms a timerfd for an absolute steady-clock time; Steady is one shared instance.
 */
#include "timer_clock.h"

#include <sys/timerfd.h>

TimerClock::time_point TimerClock::Now() const {
  return std::chrono::steady_clock::now();
}

void TimerClock::Arm(int timer, time_point when) {
  // Zero disarms it; steady_clock is CLOCK_MONOTONIC, the timer's clock.
  itimerspec at{};
  if (when != time_point::max()) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
    at.it_value.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
    at.it_value.tv_nsec = static_cast<long>(ns.count() % 1000000000);
    // A due time at or before the clock's epoch becomes 1 ns: an all-zero it_value would disarm
    // instead of firing at once.
    if (ns.count() <= 0) at.it_value = {0, 1};
  }
  ::timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr);
}

TimerClock& TimerClock::Steady() {
  static TimerClock steady;
  return steady;
}
