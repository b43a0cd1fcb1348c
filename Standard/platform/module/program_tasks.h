// Work a plug-in leaves with the program that loaded it, for one of the
// program's moments (its end, its regular check). A plug-in keeps its own
// private copy of this layer, so its tasks go to the program through an entry
// the program's executable exports; a module loaded by no such program keeps
// them itself. Only the user-interface thread gives and runs tasks, as every
// plug-in call comes on it.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "program_entry.h"

using ProgramTask = void (*)();
using ProgramTaskEntry = void(ProgramTask);

// The tasks kept for one moment, each once, in the order given.
struct ProgramTaskList {
  std::vector<ProgramTask> tasks;
  void Keep(ProgramTask task) {
    if (std::find(tasks.begin(), tasks.end(), task) == tasks.end()) tasks.push_back(task);
  }
};

// Gives `task` to the loading program's entry `name` (`own` is this module's
// copy of it), else keeps it in `here`. The module holding `task` is never
// unloaded from now on (its unload becomes a no-op), so the task is there
// when it is due.
inline void GiveToProgram(ProgramTask task, const char* name, ProgramTaskEntry* own,
                          ProgramTaskList& here) {
  if (task == nullptr) return;
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(task), &info) != 0 && info.dli_fname != nullptr) {
    // Taken and never given back: RTLD_NODELETE keeps the module past its last
    // close; RTLD_NOLOAD loads nothing that is not there already.
    dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  }
  if (auto* program = LoadingProgramEntry(name, own)) {
    program(task);
    return;
  }
  here.Keep(task);
}
