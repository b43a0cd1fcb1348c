#include "support/start_limits_scope.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/core/open_file_limit.h"
#include "platform/sync/short_slice.h"
#include "support/file_text.h"
#include "support/sched_slice.h"

namespace tarvex::test {

std::string StartLimitsReport(const std::string& file) {
  return "{ ulimit -n; grep se.slice /proc/$$/sched; } > \"" + file + ".tmp\"; mv \"" + file +
         ".tmp\" \"" + file + "\"";
}

StartLimitsScope::~StartLimitsScope() {
  if (saved_) RestoreStartLimits(own_);
}

void StartLimitsScope::Start() {
  // The test process's own limit and scheduling, recorded as the program
  // records its start.
  RecordStartLimits();
  own_ = StartLimitsForChildren();
  ASSERT_TRUE(own_.open_files_recorded && own_.scheduling_recorded);
  saved_ = true;
  ASSERT_GT(own_.open_files.rlim_max, kStartLimit) << "the hard limit leaves nothing to raise";
  start_slice_ = SliceOf("/proc/thread-self/sched").value_or(-1);
  // As the program starts: recorded, then raised and shortened.
  const rlimit start{kStartLimit, own_.open_files.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &start), 0);
  RecordStartLimits();
  ASSERT_EQ(RaiseOpenFileLimit(), 0);
  AskForShortSlices();
}

void StartLimitsScope::ExpectStartLimitsIn(const std::string& file) const {
  const std::string text = FileText(file);
  EXPECT_TRUE(text.starts_with(std::to_string(kStartLimit) + "\n")) << text;
  if (KernelKeepsAskedSlices()) {
    EXPECT_EQ(SliceOf(file).value_or(-2), start_slice_) << text;
  } else {
    std::printf("this kernel has no time slices of a thread's choice: only the limit is checked\n");
  }
}

}  // namespace tarvex::test
