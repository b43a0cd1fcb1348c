// How the program starts another program: the child gets back the limit of
// open files and the scheduling the program started with (start_limits.h),
// whatever the program changed for itself since. The office is started by its
// own fork (it needs its own process group, streams and environment) and
// restores the same limits there.
#pragma once

#include <signal.h>
#include <sys/types.h>

// Starts argv[0] (looked up in PATH when it names no folder) with `argv` and
// this process's environment. With `own_session` it runs in a session of its
// own with the default signal mask and handlers, so it outlives the program
// and a terminal's Ctrl+C does not reach it. 0 and *pid, or the errno of the
// failure: the exec's too (ENOENT, EACCES, ENOEXEC, ...). The caller reaps it.
int StartChild(char* const argv[], bool own_session, pid_t* pid);

// Every signal held back by the calling thread from construction to
// destruction: around a fork, so no handler of this program runs in the child
// (a stop handler there would write into the program's own stop pipe).
class SignalsHeldForFork {
 public:
  SignalsHeldForFork();
  ~SignalsHeldForFork();
  SignalsHeldForFork(const SignalsHeldForFork&) = delete;
  SignalsHeldForFork& operator=(const SignalsHeldForFork&) = delete;
  // The thread's mask before.
  const sigset_t& Before() const { return before_; }

 private:
  sigset_t before_;
};

// In a child between fork and exec (async-signal-safe): the signals this
// program catches, and SIGPIPE and SIGXFSZ that it ignores to hear of them
// through a write's error, get their default actions back; then the thread's
// mask becomes `mask`. A signal ignored from the program's own start stays so.
void GiveChildDefaultSignals(const sigset_t& mask);
