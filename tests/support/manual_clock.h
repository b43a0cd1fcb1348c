// A clock that stands still until the test moves it: a time-out falls due at
// once instead of after its wait, and only through the timer its owner armed
// for it, so an owner that forgot to arm one waits for ever here as well.
#pragma once

#include <chrono>
#include <map>
#include <set>

#include "platform/core/timer_clock.h"

namespace tarvex::test {

class ManualClock : public TimerClock {
 public:
  // Stands at the steady clock's present.
  ManualClock();
  time_point Now() const override;
  void Arm(int timer, time_point when) override;

  // Moves the clock on; each timer armed for a time it reaches goes off.
  void Advance(std::chrono::steady_clock::duration by);
  // The earliest time a timer is armed for; time_point::max() when none is.
  time_point NextDue() const;
  // TRUE once every timer that went off has been read by its owner.
  bool Settled() const;

 private:
  void GoOff(int timer);

  time_point now_;
  std::map<int, time_point> armed_;  // by timer, not yet gone off
  std::set<int> gone_off_;
};

}  // namespace tarvex::test
