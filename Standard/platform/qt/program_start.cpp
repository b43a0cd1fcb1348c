#include "../window/program_start.h"

#include <QApplication>
#include <csignal>
#include <cstdio>

#include "../core/open_file_limit.h"
#include "../core/start_limits.h"
#include "../core/system_error.h"
#include "../sync/short_slice.h"
#include "../window/winapp.h"
#include "window_system.h"

int RunProgram(int argc, char** argv, CWinApp& app) {
  // A peer that goes away mid-write is reported by the write's error, not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // What every child gets back, read before anything below changes it.
  RecordStartLimits();
  // Before the toolkit or anything else opens a descriptor.
  if (int error = RaiseOpenFileLimit(); error != 0)
    std::fprintf(stderr, "Could not raise the limit of open files: %s\n", ErrnoText(error).c_str());
  AskForShortSlices();
  QApplication qt(argc, argv);
  QtWindowSystem windows;
  windows.Install();
  int code = 0;
  if (app.InitInstance()) code = app.Run();
  app.ExitInstance();
  return code;
}
