// The kernel's scheduling attributes of a thread (sched_setattr(2)); the C
// library has no declaration of its own.
#pragma once

#include <cstdint>

struct SchedAttr {
  std::uint32_t size;
  std::uint32_t sched_policy;
  std::uint64_t sched_flags;
  std::int32_t sched_nice;
  std::uint32_t sched_priority;
  std::uint64_t sched_runtime;  // a normal thread's time slice, in nanoseconds
  std::uint64_t sched_deadline;
  std::uint64_t sched_period;
};
