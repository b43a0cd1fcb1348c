// The processes another process started, as /proc shows them: a test sees
// which helpers (an office, say) the code it drives has started.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarvex::test {

struct StartedChild {
  pid_t pid;
  // When it started, in clock ticks since the system's boot.
  unsigned long long started;
};

// The running processes named `name` (their command, as /proc's stat gives it)
// whose parent is `parent`; an ended one not yet reaped is not among them.
std::vector<StartedChild> ChildrenNamed(pid_t parent, const std::string& name);

}  // namespace tarvex::test
