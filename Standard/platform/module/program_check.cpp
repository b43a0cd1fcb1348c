#include "program_check.h"

#include "program_tasks.h"

namespace {

ProgramTaskList& Tasks() {
  static ProgramTaskList tasks;
  return tasks;
}

}  // namespace

void AtEachProgramCheck(ProgramCheckTask task) {
  GiveToProgram(task, "TarvexProgramAtEachCheck", &TarvexProgramAtEachCheck, Tasks());
}

void RunProgramCheckTasks() {
  // A task may give another, which runs from the next check on.
  const std::vector<ProgramCheckTask> tasks = Tasks().tasks;
  for (ProgramCheckTask task : tasks) task();
}

extern "C" void TarvexProgramAtEachCheck(ProgramCheckTask task) {
  Tasks().Keep(task);
}
