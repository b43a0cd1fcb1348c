#include "program_end.h"

#include "program_tasks.h"

namespace {

ProgramTaskList& Tasks() {
  static ProgramTaskList tasks;
  return tasks;
}

}  // namespace

void AtProgramEnd(ProgramEndTask task) {
  GiveToProgram(task, "TarvexProgramAtEnd", &TarvexProgramAtEnd, Tasks());
}

void RunProgramEndTasks() {
  // A task may give another; those run too.
  auto& tasks = Tasks().tasks;
  while (!tasks.empty()) {
    const ProgramEndTask task = tasks.back();
    tasks.pop_back();
    task();
  }
}

extern "C" void TarvexProgramAtEnd(ProgramEndTask task) {
  Tasks().Keep(task);
}
