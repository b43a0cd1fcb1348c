#include "../window/program_start.h"

#include <QApplication>
#include <csignal>

#include "../window/winapp.h"
#include "window_system.h"

int RunProgram(int argc, char** argv, CWinApp& app) {
  // A peer that goes away mid-write is reported by the write's error, not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication qt(argc, argv);
  QtWindowSystem windows;
  windows.Install();
  int code = 0;
  if (app.InitInstance()) code = app.Run();
  app.ExitInstance();
  return code;
}
