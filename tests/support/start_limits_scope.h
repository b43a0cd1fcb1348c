// The program's start as far as its children see it: a low limit of open
// files recorded, then raised, and short time slices asked for; and the check
// that a child got the start limits back, not what the program took for
// itself.
#pragma once

#include <sys/resource.h>

#include <string>

#include "platform/core/start_limits.h"

namespace tarvex::test {

// The soft limit of open files the program is started with here.
inline constexpr rlim_t kStartLimit = 512;

// Shell commands that write the soft limit of open files and the time slice
// of the shell running them to `file`, whole once it is there.
std::string StartLimitsReport(const std::string& file);

// Starts the program's way in Start(); gives the test process back its own
// limit and scheduling when it goes, however the test ended.
class StartLimitsScope {
 public:
  StartLimitsScope() = default;
  StartLimitsScope(const StartLimitsScope&) = delete;
  StartLimitsScope& operator=(const StartLimitsScope&) = delete;
  ~StartLimitsScope();

  // Fails the test (fatally) where the start cannot be made as the program
  // makes it; call through ASSERT_NO_FATAL_FAILURE.
  void Start();

  // Checks the report StartLimitsReport wrote to `file` shows the start limit
  // and the slice the test process had before Start().
  void ExpectStartLimitsIn(const std::string& file) const;

 private:
  bool saved_ = false;
  StartLimits own_{};
  long start_slice_ = -1;
};

}  // namespace tarvex::test
