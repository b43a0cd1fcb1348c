// Work a plug-in has the program do on its regular check (every 10 s, on the
// main frame's own timer, while the program is at rest): looking after what
// it holds for the user between its calls, such as ending the office of a
// workbook left to the user once the user has closed it. A plug-in keeps its
// own private copy of this layer, so its work goes to the program that loaded
// it (exported by the program's executable, as program_end.h does).
#pragma once

using ProgramCheckTask = void (*)();

// Has `task` run at each of the program's checks from now on: by the program
// that loaded this module, else by this module's RunProgramCheckTasks. A task
// given twice runs once a check. The module holding `task` stays loaded.
void AtEachProgramCheck(ProgramCheckTask task);

// Runs every task given so far, in the order given. The program calls this on
// its regular check, on the user-interface thread.
void RunProgramCheckTasks();

// The program's entry for the plug-ins it loads.
extern "C" __attribute__((visibility("default"))) void TarvexProgramAtEachCheck(
    ProgramCheckTask task);
