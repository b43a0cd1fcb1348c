#include "short_slice.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// The kernel's scheduling attributes (sched_setattr(2)); the C library has no
// declaration of its own.
struct SchedAttr {
  std::uint32_t size;
  std::uint32_t sched_policy;
  std::uint64_t sched_flags;
  std::int32_t sched_nice;
  std::uint32_t sched_priority;
  std::uint64_t sched_runtime;
  std::uint64_t sched_deadline;
  std::uint64_t sched_period;
};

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
