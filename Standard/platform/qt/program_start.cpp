#include "../window/program_start.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "../core/at_rest.h"
#include "../core/messagebox.h"
#include "../core/open_file_limit.h"
#include "../core/start_limits.h"
#include "../core/system_error.h"
#include "../sync/short_slice.h"
#include "../window/frame.h"
#include "../window/winapp.h"
#include "display_loss.h"
#include "stop_signals.h"
#include "window_system.h"

int RunProgram(int argc, char** argv, CWinApp& app) {
  // A peer that goes away mid-write is reported by the write's error, not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the limit on a file's size fails as one on a full disk does
  // (EFBIG): every writer cuts back to whole lines and says so, and the
  // program goes on instead of ending mid-line.
  std::signal(SIGXFSZ, SIG_IGN);
  // What every child gets back, read before anything below changes it.
  RecordStartLimits();
  // Before the toolkit or anything else opens a descriptor.
  if (int error = RaiseOpenFileLimit(); error != 0)
    std::fprintf(stderr, "Could not raise the limit of open files: %s\n", ErrnoText(error).c_str());
  AskForShortSlices();
  QApplication qt(argc, argv);
  QtWindowSystem windows;
  windows.Install();
  // The end as the user's Exit does it, without the question: nobody may be
  // there to answer a box (a logout, a display gone), so from now on each box
  // goes to standard error and a question takes the answer that changes nothing.
  auto end_as_exit = [&app] {
    SetMessageBoxPresenter(nullptr);
    CWnd* main = app.m_pMainWnd;
    if (main) main->SendMessage(WM_ENDSESSION, TRUE, 0);
    // No main window, or one that stayed: the loop ends all the same.
    if (!main || app.m_pMainWnd) PostQuitMessage(0);
  };
  // A stop from outside ends the program once its own loop runs (its start is
  // no longer on the stack) and it is at rest.
  StopSignals stop({
      .heard =
          [](int signal_number) {
            std::fprintf(stderr, "Tarvex ends: SIG%s received.\n", sigabbrev_np(signal_number));
            SetMessageBoxPresenter(nullptr);
          },
      .at_rest = [&windows] { return windows.InMessageLoop() && ProgramAtRest(); },
      .end = end_as_exit,
  });
  if (!stop.Error().IsEmpty())
    std::fprintf(stderr, "Stop signals end this program at once: %s\n", stop.Error().c_str());
  // The application's end runs once, whichever way the program ends.
  bool exited = false;
  auto exit_instance = [&app, &exited] {
    if (exited) return;
    exited = true;
    app.ExitInstance();
  };
  // The process ends right after: the application's own end runs here too.
  const DisplayLossEnd display_loss([&end_as_exit, &exit_instance] {
    end_as_exit();
    exit_instance();
  });
  const int code = app.InitInstance() ? app.Run() : app.RefusedStartStatus;
  exit_instance();
  return code;
}
