// Stop signals reach the program's own message loop: never the loop of a box
// or dialog whose caller is still on the stack, and a second signal ends the
// process at once.
#include "platform/qt/stop_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/core/child_start.h"
#include "platform/core/messagebox.h"
#include "support/event_loop.h"

namespace {

TEST(StopSignals, ASignalWhileADialogIsOpenEndsOnceItsLoopHasReturned) {
  bool in_dialog = false;
  int ends = 0;
  bool ended_in_dialog = false;
  int heard = 0;
  QEventLoop program_loop;
  StopSignals stop({.heard = [&](int signal_number) { heard = signal_number; },
                    .at_rest = [&] { return !in_dialog; },
                    .end =
                        [&] {
                          ++ends;
                          ended_in_dialog = in_dialog;
                          program_loop.quit();
                        }});
  ASSERT_TRUE(stop.Error().IsEmpty()) << stop.Error().c_str();

  QDialog dialog;
  dialog.setModal(true);
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  // A stop that left the dialog open: the test goes on, and fails.
  QTimer::singleShot(5000, &dialog, &QDialog::accept);
  in_dialog = true;
  const int answer = dialog.exec();  // returns once the stop has closed it
  in_dialog = false;
  EXPECT_EQ(answer, QDialog::Rejected);
  EXPECT_EQ(heard, SIGTERM);
  EXPECT_EQ(ends, 0);

  QTimer::singleShot(10000, &program_loop, &QEventLoop::quit);
  program_loop.exec();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(ended_in_dialog);
  EXPECT_EQ(stop.Received(), SIGTERM);
}

struct OpenBoxCase {
  const char* name;
  UINT buttons;
  int answer;  // the one that changes nothing
};

void PrintTo(const OpenBoxCase& c, std::ostream* os) {
  *os << c.name;
}

class ABoxOpenAtTheStop : public testing::TestWithParam<OpenBoxCase> {};

// The box is on the display, its question unanswered, when the stop comes: it
// is closed as its close box would, and its caller reads the answer that
// changes nothing, never the button that acts.
TEST_P(ABoxOpenAtTheStop, IsClosedWithTheAnswerThatChangesNothing) {
  ASSERT_EQ(std::getenv("TARVEX_UNATTENDED"), nullptr);
  bool in_box = false;
  int ends = 0;
  StopSignals stop(
      {.heard = [](int) {}, .at_rest = [&] { return !in_box; }, .end = [&] { ++ends; }});
  ASSERT_TRUE(stop.Error().IsEmpty()) << stop.Error().c_str();
  bool shown = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (shown || !qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
    shown = true;
    std::raise(SIGTERM);
  });
  watch.start(2);
  in_box = true;
  const int answer = ShowMessageBox("Delete it?", "Tarvex", GetParam().buttons | MB_ICONQUESTION);
  in_box = false;
  watch.stop();
  EXPECT_TRUE(shown);
  EXPECT_EQ(answer, GetParam().answer);
  ASSERT_TRUE(tarvex::test::PumpUntil([&] { return ends == 1; }, 10000));
}

INSTANTIATE_TEST_SUITE_P(StopSignals, ABoxOpenAtTheStop,
                         testing::Values(OpenBoxCase{"Ok", MB_OK, IDOK},
                                         OpenBoxCase{"OkCancel", MB_OKCANCEL, IDCANCEL},
                                         OpenBoxCase{"YesNo", MB_YESNO, IDNO},
                                         OpenBoxCase{"YesNoCancel", MB_YESNOCANCEL, IDCANCEL}),
                         [](const auto& info) { return std::string(info.param.name); });

// Started with `nohup`: the terminal going away does not end the program.
TEST(StopSignals, ASignalIgnoredFromTheStartStaysIgnored) {
  std::signal(SIGHUP, SIG_IGN);
  int heard = 0;
  {
    StopSignals stop({.heard = [&](int signal_number) { heard = signal_number; },
                      .at_rest = [] { return true; },
                      .end = [] {}});
    std::raise(SIGHUP);
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(stop.Received(), 0);
  }
  EXPECT_EQ(heard, 0);
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  std::signal(SIGHUP, SIG_DFL);
}

// A child started while the stop is caught (a browser, the desktop's opener)
// that is signalled before its exec ends by the signal as any program would;
// the program does not hear it as its own stop.
TEST(StopSignals, AChildSignalledBeforeItsExecLeavesTheProgramRunning) {
  int heard = 0;
  StopSignals stop({.heard = [&](int signal_number) { heard = signal_number; },
                    .at_rest = [] { return true; },
                    .end = [] {}});
  ASSERT_TRUE(stop.Error().IsEmpty()) << stop.Error().c_str();
  pid_t child;
  {
    const SignalsHeldForFork held;
    child = ::fork();
    if (child == 0) {
      GiveChildDefaultSignals(held.Before());
      ::raise(SIGTERM);
      _exit(3);
    }
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  // A byte in the stop pipe would be read on this turn of the loop.
  QEventLoop loop;
  QTimer::singleShot(100, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(stop.Received(), 0);
  EXPECT_EQ(heard, 0);
}

TEST(StopSignalsDeathTest, ASecondSignalEndsAtOnce) {
  EXPECT_EXIT(
      {
        StopSignals stop({.heard = nullptr, .at_rest = [] { return true; }, .end = [] {}});
        // The first only asks the loop, which never runs here; the second ends.
        std::raise(SIGTERM);
        std::raise(SIGINT);
        std::_Exit(0);
      },
      testing::ExitedWithCode(StopSignalExitStatus(SIGINT)),
      "Tarvex ends at once: a second stop signal came while it was ending.");
}

// A logout sends SIGTERM and right after it SIGHUP (the session's manager says
// so to every process, and the terminal goes with the session): that is one
// stop, whose end must still run. Both pending at once, the kernel hands the
// hangup over first. A hangup only says the terminal went.
TEST(StopSignalsDeathTest, AHangupWithTheStopDoesNotEndAtOnce) {
  const int orders[][2] = {{SIGTERM, SIGHUP}, {SIGHUP, SIGTERM}, {SIGHUP, SIGINT}};
  for (const auto& order : orders) {
    EXPECT_EXIT(
        {
          StopSignals stop({.heard = nullptr, .at_rest = [] { return true; }, .end = [] {}});
          std::raise(order[0]);
          std::raise(order[1]);
          std::raise(SIGHUP);
          std::_Exit(0);
        },
        testing::ExitedWithCode(0), "")
        << sigabbrev_np(order[0]) << " then " << sigabbrev_np(order[1]);
  }
}

}  // namespace
