// Work left for the program's end: a plug-in that still holds something of the
// user's (an unnamed workbook shown on the display) has it run while the
// program closes, before its log closes and its offices end with it. A plug-in
// keeps its own private copy of this layer, so its work goes to the program that
// loaded it (exported by the program's executable, as plugin_note.h does).
#pragma once

using ProgramEndTask = void (*)();

// Has `task` run once at the program's end: by the program that loaded this
// module, else by this module's RunProgramEndTasks. The module holding `task`
// stays loaded from now on, so the task is there when it is due.
void AtProgramEnd(ProgramEndTask task);

// Runs the tasks given so far, the newest first, and forgets them; a task given
// twice runs once. The program calls this as it ends.
void RunProgramEndTasks();

// The program's entry for the plug-ins it loads.
extern "C" __attribute__((visibility("default"))) void TarvexProgramAtEnd(ProgramEndTask task);
