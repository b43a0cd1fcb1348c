// How often a plug-in tries again to reach what it writes to (a database
// server, a spreadsheet office) after an attempt failed: at most once per
// kRetrySeconds by the program's clock, so that an outage does not make every
// ticket or weight wait on the user-interface thread for a login or an office
// start that fails again.
#pragma once

#include <ctime>

class RetrySpacing {
 public:
  static constexpr std::time_t kRetrySeconds = 30;

  // An attempt was made at `now`; until Reached() the next is due kRetrySeconds
  // later. Given when the attempt begins, the spacing runs from its start; an
  // attempt that may take long (an office start) gives the time it failed
  // instead, so that however long it took, the next is due kRetrySeconds after
  // its end and slow attempts do not follow each other.
  void Attempted(std::time_t now) { failed_attempt_ = now; }
  // The last attempt succeeded: the next one, after a new loss, is due at once.
  void Reached() { failed_attempt_ = 0; }
  // An attempt may be made at `now`. A clock set back counts as time passed.
  bool Due(std::time_t now) const {
    return failed_attempt_ == 0 || now < failed_attempt_ || now - failed_attempt_ >= kRetrySeconds;
  }

 private:
  // When the attempt that has not succeeded began, or ended once it failed;
  // 0 after a success.
  std::time_t failed_attempt_ = 0;
};
