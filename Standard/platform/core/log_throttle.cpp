#include "log_throttle.h"

bool LogThrottle::Note(Clock::time_point now, unsigned long* count) {
  if (told_ && now - last_ < period_) {
    ++held_;
    return false;
  }
  *count = held_ + 1;
  held_ = 0;
  told_ = true;
  last_ = now;
  return true;
}

bool LogThrottle::Flush(Clock::time_point now, unsigned long* count) {
  if (held_ == 0 || now < Due()) return false;
  *count = held_;
  held_ = 0;
  last_ = now;
  return true;
}
