// Tells a recurring event so that a flood of it cannot fill a disk: the first
// `burst` events of a burst window are told one by one as they come; past
// them the events are held and told, summed up, in one line once the period
// ends. While the flood goes on every period is summed up so; a period that
// ends with nothing held ends the summing. Pure: the caller passes the time
// and writes the lines.
#pragma once

#include <chrono>

class LogThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  // A period that only its caller ends (EndPeriod), on a timer of its own.
  static constexpr Clock::duration kEndedByCaller = Clock::duration::max();

  LogThrottle() = default;
  // Once a period: the first at once, those that follow summed up.
  explicit LogThrottle(Clock::duration period) : period_(period), window_(period) {}
  // `burst` events (at least one) of each `window` one by one, the rest summed up.
  LogThrottle(Clock::duration period, unsigned burst, Clock::duration window)
      : period_(period), window_(window), burst_(burst > 0 ? burst : 1) {}

  // Counts one event. TRUE when a line is due now; *count is then the number
  // of events it tells: this one and those held back since the last line.
  bool Note(Clock::time_point now, unsigned long* count);
  // Events are held back; they may be told from Due() on.
  bool Holding() const { return held_ > 0; }
  // Events are summed up rather than told one by one.
  bool Summing() const { return summing_; }
  Clock::time_point Due() const;
  // The held-back events once they are due: TRUE with their *count, and the
  // next period starts.
  bool Flush(Clock::time_point now, unsigned long* count);
  // Ends the period now, whatever the clock says: Flush for a caller whose
  // own timer measures the period.
  bool EndPeriod(Clock::time_point now, unsigned long* count);

 private:
  Clock::duration period_ = std::chrono::minutes(1);
  Clock::duration window_ = std::chrono::minutes(1);
  unsigned burst_ = 1;
  Clock::time_point window_start_{};
  unsigned lines_ = 0;  // told in the running window
  bool summing_ = false;
  Clock::time_point period_start_{};
  unsigned long held_ = 0;
};
