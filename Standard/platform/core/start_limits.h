// What the program started with, before it raised its limit of open files and
// asked for short time slices. Every child it starts (an office, a browser, the
// desktop's opener) gets them back, so it runs as it would have run when
// started without this program.
#pragma once

#include <sys/resource.h>

#include "../sync/sched_attr.h"

struct StartLimits {
  bool open_files_recorded = false;
  rlimit open_files{};
  bool scheduling_recorded = false;
  SchedAttr scheduling{};  // of the thread that started the program
};

// Records the calling thread's scheduling and the process's limit of open
// files; at start, before anything changes them.
void RecordStartLimits();

// The limits to give a child: those this program recorded, or in a plug-in
// those of the program that loaded it. Called before the fork, never in the
// child.
StartLimits StartLimitsForChildren();

// Gives the calling process `limits` back (what was not recorded stays as it
// is). For a child between fork and exec: only async-signal-safe calls; a
// refusal leaves the child with what it inherited.
void RestoreStartLimits(const StartLimits& limits);

// The program's recorded limits for the plug-ins it loads; exported by the
// program's executable (link option TARVEX_PROGRAM_EXPORTS in CMake).
extern "C" __attribute__((visibility("default"))) void TarvexProgramStartLimits(
    StartLimits* limits);
