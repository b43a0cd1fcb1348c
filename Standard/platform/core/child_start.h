// How the program starts another program: the child gets back the limit of
// open files and the scheduling the program started with (start_limits.h),
// whatever the program changed for itself since. The office is started by its
// own fork (it needs its own process group, streams and environment) and
// restores the same limits there.
#pragma once

#include <sys/types.h>

// Starts argv[0] (looked up in PATH when it names no folder) with `argv` and
// this process's environment. With `own_session` it runs in a session of its
// own with the default signal mask and handlers, so it outlives the program
// and a terminal's Ctrl+C does not reach it. 0 and *pid, or the errno of the
// failure: the exec's too (ENOENT, EACCES, ENOEXEC, ...). The caller reaps it.
int StartChild(char* const argv[], bool own_session, pid_t* pid);
