// The time slice the scheduler gives a thread, read from its /proc entry.
#pragma once

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace tarvex::test {

// "se.slice" of a task's sched file (/proc/PID/task/TID/sched), in
// nanoseconds; nothing when the kernel does not show it.
inline std::optional<long> SliceOf(const std::string& sched_file) {
  std::ifstream in(sched_file);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("se.slice")) continue;
    const auto colon = line.find(':');
    if (colon != std::string::npos) return std::stol(line.substr(colon + 1));
  }
  return std::nullopt;
}

// Whether the kernel keeps a slice a thread asks for: a scratch thread asks
// for 0.1 ms through the system call itself and reads back what it got.
inline bool KernelKeepsAskedSlices() {
  bool kept = false;
  std::thread([&] {
    struct {
      std::uint32_t size, policy;
      std::uint64_t flags;
      std::int32_t nice;
      std::uint32_t priority;
      std::uint64_t runtime, deadline, period;
    } attr{};
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    attr.runtime = 100000;
    kept = ::syscall(SYS_sched_setattr, 0, &attr, 0) == 0 &&
           SliceOf("/proc/thread-self/sched") == 100000;
  }).join();
  return kept;
}

}  // namespace tarvex::test
