#include "log_throttle.h"

bool LogThrottle::Note(Clock::time_point now, unsigned long* count) {
  if (summing_ && now - period_start_ >= period_) {
    // The period is over: this event tells those held with it, and the flood
    // is summed up a period more.
    if (held_ > 0) {
      *count = held_ + 1;
      held_ = 0;
      period_start_ = now;
      return true;
    }
    summing_ = false;
  }
  if (!summing_) {
    if (lines_ == 0 || now - window_start_ >= window_) {
      window_start_ = now;
      lines_ = 0;
    }
    if (lines_ < burst_) {
      ++lines_;
      *count = 1;
      return true;
    }
    // The period counts from the burst, so the sum follows it by a period.
    summing_ = true;
    period_start_ = window_start_;
  }
  ++held_;
  return false;
}

LogThrottle::Clock::time_point LogThrottle::Due() const {
  if (period_ > Clock::time_point::max() - period_start_) return Clock::time_point::max();
  return period_start_ + period_;
}

bool LogThrottle::Flush(Clock::time_point now, unsigned long* count) {
  if (!summing_ || now - period_start_ < period_) return false;
  return EndPeriod(now, count);
}

bool LogThrottle::EndPeriod(Clock::time_point now, unsigned long* count) {
  if (!summing_) return false;
  if (held_ == 0) {
    summing_ = false;
    return false;
  }
  *count = held_;
  held_ = 0;
  period_start_ = now;
  return true;
}
