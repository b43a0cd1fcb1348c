#include "manual_clock.h"

#include <poll.h>
#include <sys/timerfd.h>

#include <algorithm>

namespace tarvex::test {

ManualClock::ManualClock() : now_(std::chrono::steady_clock::now()) {}

TimerClock::time_point ManualClock::Now() const {
  return now_;
}

void ManualClock::Arm(int timer, time_point when) {
  // Arming anew clears what the timer held, as the kernel's own does.
  const itimerspec never{};
  ::timerfd_settime(timer, 0, &never, nullptr);
  armed_.erase(timer);
  gone_off_.erase(timer);
  if (when == time_point::max()) return;
  if (when <= now_) {
    GoOff(timer);
  } else {
    armed_[timer] = when;
  }
}

void ManualClock::Advance(std::chrono::steady_clock::duration by) {
  now_ += by;
  for (auto it = armed_.begin(); it != armed_.end();) {
    if (it->second <= now_) {
      GoOff(it->first);
      it = armed_.erase(it);
    } else {
      ++it;
    }
  }
}

TimerClock::time_point ManualClock::NextDue() const {
  time_point next = time_point::max();
  for (const auto& [timer, when] : armed_) next = std::min(next, when);
  return next;
}

bool ManualClock::Settled() const {
  for (int timer : gone_off_) {
    pollfd p{timer, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) return false;
  }
  return true;
}

void ManualClock::GoOff(int timer) {
  // A time long past: readable at once.
  const itimerspec past{{0, 0}, {0, 1}};
  ::timerfd_settime(timer, TFD_TIMER_ABSTIME, &past, nullptr);
  gone_off_.insert(timer);
}

}  // namespace tarvex::test
