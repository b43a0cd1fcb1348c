#include "program_end.h"

#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "program_entry.h"

namespace {

// Only the user-interface thread gives and runs tasks, as every plug-in call
// comes on it.
std::vector<ProgramEndTask>& Tasks() {
  static std::vector<ProgramEndTask> tasks;
  return tasks;
}

void KeepHere(ProgramEndTask task) {
  auto& tasks = Tasks();
  if (std::find(tasks.begin(), tasks.end(), task) == tasks.end()) tasks.push_back(task);
}

// The module of `code` is never unloaded (its unload becomes a no-op).
void StayLoaded(const void* code) {
  Dl_info info{};
  if (dladdr(code, &info) == 0 || info.dli_fname == nullptr) return;
  // Taken and never given back: RTLD_NODELETE keeps the module past its last
  // close; RTLD_NOLOAD loads nothing that is not there already.
  dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

void AtProgramEnd(ProgramEndTask task) {
  if (task == nullptr) return;
  StayLoaded(reinterpret_cast<const void*>(task));
  if (auto* program = LoadingProgramEntry("TarvexProgramAtEnd", &TarvexProgramAtEnd)) {
    program(task);
    return;
  }
  KeepHere(task);
}

void RunProgramEndTasks() {
  // A task may give another; those run too.
  while (!Tasks().empty()) {
    const ProgramEndTask task = Tasks().back();
    Tasks().pop_back();
    task();
  }
}

extern "C" void TarvexProgramAtEnd(ProgramEndTask task) {
  KeepHere(task);
}
