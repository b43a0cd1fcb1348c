// Tells a recurring event at most once a period, so a flood of the same
// refusal or failure cannot fill a disk: the first is told at once; those that
// follow within the period are counted and told, summed up, in one line once
// the period has passed. Pure: the caller passes the time and writes the line.
#pragma once

#include <chrono>

class LogThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  LogThrottle() = default;
  explicit LogThrottle(Clock::duration period) : period_(period) {}

  // Counts one event. TRUE when a line is due now; *count is then the number
  // of events it tells: this one and those held back since the last line.
  bool Note(Clock::time_point now, unsigned long* count);
  // Events are held back; they may be told from Due() on.
  bool Holding() const { return held_ > 0; }
  Clock::time_point Due() const { return last_ + period_; }
  // The held-back events once they are due: TRUE with their *count, and the
  // period starts again.
  bool Flush(Clock::time_point now, unsigned long* count);

 private:
  Clock::duration period_ = std::chrono::minutes(1);
  bool told_ = false;
  Clock::time_point last_{};
  unsigned long held_ = 0;
};
