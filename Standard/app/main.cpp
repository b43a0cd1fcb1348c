// The program's entry: the toolkit, the window system, then the application.
#include <QApplication>
#include <csignal>

#include "../platform/qt/window_system.h"
#include "tessmark_app.h"

CTessmarkApp theApp;

int main(int argc, char** argv) {
  // A peer that goes away mid-write is reported by the write's error, not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication qt(argc, argv);
  QtWindowSystem windows;
  windows.Install();
  int code = 0;
  if (theApp.InitInstance()) code = theApp.Run();
  theApp.ExitInstance();
  return code;
}
