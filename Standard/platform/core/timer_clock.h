// The clock a component's time-outs run on, and how it wakes for them: a
// timerfd it arms for a time of that clock. The steady clock unless another is
// passed in; a test passes one it moves by hand, so that a time-out falls due
// without waiting for it and only as the component armed its timer for it.
#pragma once

#include <chrono>

class TimerClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~TimerClock() = default;
  virtual time_point Now() const;
  // Makes `timer` (a timerfd on CLOCK_MONOTONIC) readable once this clock
  // reaches `when`, replacing what it was armed for; time_point::max()
  // disarms it. A timer is disarmed so before it is closed: a clock that
  // keeps its timers forgets it then.
  virtual void Arm(int timer, time_point when);

  // The steady clock, on which the timers run by themselves.
  static TimerClock& Steady();
};
