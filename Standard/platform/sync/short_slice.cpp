#include "short_slice.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "sched_attr.h"

namespace {

// The shortest slice the kernel grants a normal thread.
constexpr std::uint64_t kShortestSliceNs = 100000;

}  // namespace

int AskForShortSlices() {
  // Read first, so that the thread keeps its nice value.
  SchedAttr attr{};
  if (::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0) return errno;
  // A policy someone chose on purpose (real time, batch, idle) stays theirs.
  if (attr.sched_policy != SCHED_OTHER) return 0;
  attr.size = sizeof attr;
  attr.sched_flags = 0;
  attr.sched_runtime = kShortestSliceNs;
  return ::syscall(SYS_sched_setattr, 0, &attr, 0) == 0 ? 0 : errno;
}
