#include "start_limits.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "../module/program_entry.h"

namespace {

// Written once at start, before any thread or child exists; read-only after.
StartLimits Recorded;

// The only flag a set call takes back as it was read; the others ask for
// attributes the record does not hold.
constexpr std::uint64_t kResetOnFork = 0x01;

}  // namespace

void RecordStartLimits() {
  StartLimits limits;
  limits.open_files_recorded = ::getrlimit(RLIMIT_NOFILE, &limits.open_files) == 0;
  limits.scheduling_recorded =
      ::syscall(SYS_sched_getattr, 0, &limits.scheduling, sizeof limits.scheduling, 0) == 0;
  limits.scheduling.size = sizeof limits.scheduling;
  limits.scheduling.sched_flags &= kResetOnFork;
  Recorded = limits;
}

StartLimits StartLimitsForChildren() {
  using Entry = void(StartLimits*);
  static Entry* const program =
      LoadingProgramEntry("TarvexProgramStartLimits", &TarvexProgramStartLimits);
  StartLimits limits;
  if (program) {
    program(&limits);
  } else {
    TarvexProgramStartLimits(&limits);
  }
  return limits;
}

void RestoreStartLimits(const StartLimits& limits) {
  if (limits.open_files_recorded) {
    // Only the soft limit: the hard one may have been lowered since, and a
    // soft limit above it is refused.
    rlimit now{};
    if (::getrlimit(RLIMIT_NOFILE, &now) == 0) {
      now.rlim_cur =
          limits.open_files.rlim_cur <= now.rlim_max ? limits.open_files.rlim_cur : now.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &now);
    }
  }
  if (limits.scheduling_recorded) {
    SchedAttr attr = limits.scheduling;
    ::syscall(SYS_sched_setattr, 0, &attr, 0);
  }
}

extern "C" void TarvexProgramStartLimits(StartLimits* limits) {
  *limits = Recorded;
}
