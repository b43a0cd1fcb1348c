#include "instance_roles.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/tessmark_app.h"
#include "platform/window/frame.h"
#include "platform/window/winapp.h"
#include "support/event_loop.h"
#include "support/qt_test_main.h"

namespace tarvex::test {

namespace {

// Holds the lock, shows a hidden main frame titled $TARVEX_TEST_TITLE, listens,
// and after one knock prints whether the frame came forward.
int RunFirst() {
  BOOL exists = FALSE;
  HANDLE lock = CreateInstanceMutex(AppName, &exists);
  if (!lock) return 3;
  CWinApp app;
  auto* frame = new CMDIFrameWnd;
  if (!frame->LoadFrame(128)) return 4;
  app.m_pMainWnd = frame;
  frame->ShowWindow(SW_HIDE);
  if (const char* title = std::getenv("TARVEX_TEST_TITLE")) frame->SetWindowText(title);
  bool knocked = false;
  if (!TestWindowSystem()->ListenForKnocks(AppName, [&] {
        EnumWindows(&FindRunningInstanceProc, 0);
        knocked = true;
      })) {
    return 5;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  if (!PumpUntil([&] { return knocked; }, 20000)) return 6;
  PumpFor(50);  // the answer to the knock goes out
  std::printf("visible=%d\n", frame->IsWindowVisible() ? 1 : 0);
  std::fflush(stdout);
  frame->DestroyWindow();
  CloseInstanceMutex(lock);
  return 0;
}

// Finds the lock taken and knocks; 0 when the running copy answered.
int RunSecond() {
  BOOL exists = FALSE;
  HANDLE lock = CreateInstanceMutex(AppName, &exists);
  if (lock || !exists) return 7;
  return TestWindowSystem()->KnockOnRunningCopy(AppName) ? 0 : 8;
}

}  // namespace

int RunInstanceRole(const char* role) {
  if (std::strcmp(role, "first") == 0) return RunFirst();
  if (std::strcmp(role, "second") == 0) return RunSecond();
  return -1;
}

}  // namespace tarvex::test
