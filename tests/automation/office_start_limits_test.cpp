// The office starts with the limit of open files and the scheduling its
// program started with, not the raised limit and short time slices the
// program takes for itself.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "automation/calc_fixture.h"
#include "platform/core/open_file_limit.h"
#include "platform/core/start_limits.h"
#include "platform/sync/short_slice.h"
#include "support/file_text.h"
#include "support/sched_slice.h"
#include "support/scoped_env.h"

namespace tarvex::test {
namespace {

TEST(CalcOffice, StartsWithTheProgramsStartLimits) {
  constexpr rlim_t kStartLimit = 512;
  rlimit saved_limit{};
  SchedAttr saved_sched{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_limit), 0);
  ASSERT_GT(saved_limit.rlim_max, kStartLimit) << "the hard limit leaves nothing to raise";
  ASSERT_EQ(::syscall(SYS_sched_getattr, 0, &saved_sched, sizeof saved_sched, 0), 0);
  const long start_slice = SliceOf("/proc/thread-self/sched").value_or(-1);
  // The office as started, before it raises its own limit (as this program
  // does): a stand-in that reports what it got, then becomes the office.
  TempDir folder;
  const std::string report = folder.folder() + "report";
  const std::string office = folder.folder() + "soffice.bin";
  std::ofstream(office) << "#!/bin/sh\n{ ulimit -n; grep se.slice /proc/$$/sched; } > " << report
                        << ".tmp\nmv " << report << ".tmp " << report
                        << "\nexec /usr/lib/libreoffice/program/soffice.bin \"$@\"\n";
  ASSERT_EQ(::chmod(office.c_str(), 0755), 0);
  // As the program starts: recorded, then raised and shortened.
  const rlimit start{kStartLimit, saved_limit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &start), 0);
  RecordStartLimits();
  ASSERT_EQ(RaiseOpenFileLimit(), 0);
  AskForShortSlices();
  {
    ScopedEnv env;
    env.Unset("DISPLAY");
    env.Set("TARVEX_OFFICE_FOLDER", folder.folder());
    COleDispatchDriver app;
    EXPECT_TRUE(app.CreateDispatch("Excel.Application"));
  }
  ::setrlimit(RLIMIT_NOFILE, &saved_limit);
  saved_sched.size = sizeof saved_sched;
  saved_sched.sched_flags = 0;
  ::syscall(SYS_sched_setattr, 0, &saved_sched, 0);

  const std::string text = FileText(report);
  EXPECT_TRUE(text.starts_with(std::to_string(kStartLimit) + "\n")) << text;
  if (KernelKeepsAskedSlices()) {
    EXPECT_EQ(SliceOf(report).value_or(-2), start_slice) << text;
  } else {
    std::printf("this kernel has no time slices of a thread's choice: only the limit is checked\n");
  }
}

}  // namespace
}  // namespace tarvex::test
